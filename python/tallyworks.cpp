// tallyworks: data files for numpy, read and written by the library the tools are made of.
#include <climits>
#include <complex>
#include <cstring>
#include <stdexcept>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "datafile.h"
#include "base/fatal.h"
#include "base/messages.h"

namespace py = pybind11;

namespace {

// The name the library's messages give the reader.
constexpr const char *kName = "tallyworks";

struct LibraryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void throw_fatal(const char *message) { throw LibraryError(message); }

void keep_message(const char *text, void *said) { static_cast<std::string *>(said)->append(text); }

// Each message the library printed, as one warning: a message begins with its WARNING or ERROR
// line and takes the lines that follow it up to the next one.
void warn_each(const std::string &said, PyObject *category)
{
    std::string message;
    auto flush = [&] {
        if (!message.empty() && PyErr_WarnEx(category, message.c_str(), 2) < 0)
            throw py::error_already_set();
        message.clear();
    };
    size_t at = 0;
    while (at < said.size()) {
        size_t end = said.find('\n', at);
        if (end == std::string::npos)
            end = said.size();
        std::string line = said.substr(at, end - at);
        at = end + 1;
        if (line.empty())
            continue;
        if (line.rfind("WARNING", 0) == 0 || line.rfind("ERROR", 0) == 0)
            flush();
        message += message.empty() ? line : "\n" + line;
    }
    flush();
}

// Runs work with the library's messages taken and its fatal errors thrown instead of ending the
// process; the messages become warnings, a fatal error an exception with the library's text.
template <class Work> void embedded(Work work, PyObject *warning, PyObject *error)
{
    std::string said;
    messages_to_sink(keep_message, &said);
    set_fatal_hook(throw_fatal);
    std::string fatal_text;
    bool failed = false;
    try {
        work();
    } catch (const LibraryError &e) {
        failed = true;
        fatal_text = e.what();
    } catch (...) {
        messages_to_sink(nullptr, nullptr);
        set_fatal_hook(nullptr);
        throw;
    }
    messages_to_sink(nullptr, nullptr);
    set_fatal_hook(nullptr);
    warn_each(said, warning);
    if (failed) {
        PyErr_SetString(error, fatal_text.c_str());
        throw py::error_already_set();
    }
}

std::string path_of(const py::object &path)
{
    return py::module_::import("os").attr("fsdecode")(path).cast<std::string>();
}

py::array load(const py::object &path_like, PyObject *warning, PyObject *error)
{
    std::string path = path_of(path_like);
    DataContents data;
    embedded([&] { read_data_file(path.c_str(), kName, &data); }, warning, error);
    std::vector<py::ssize_t> shape;
    size_t count = data.dtype == 'C' ? data.complex.size() : data.real.size();
    if (data.cols > 1)
        shape = {data.rows, data.cols};
    else
        shape = {static_cast<py::ssize_t>(count)};
    if (data.dtype == 'C') {
        py::array_t<std::complex<double>> a(shape);
        static_assert(sizeof(ComplexNum) == sizeof(std::complex<double>), "two doubles either way");
        if (count)
            std::memcpy(static_cast<void *>(a.mutable_data()), data.complex.data(), count * sizeof(ComplexNum));
        return std::move(a);
    }
    py::array_t<double> a(shape);
    if (count)
        std::memcpy(a.mutable_data(), data.real.data(), count * sizeof(double));
    return std::move(a);
}

void save(const py::object &path_like, const py::object &given, PyObject *warning, PyObject *error)
{
    std::string path = path_of(path_like);
    py::array array = py::array::ensure(given);
    if (!array)
        throw py::error_already_set();
    if (array.ndim() < 1 || array.ndim() > 2)
        throw py::value_error("tallyworks.save: a vector (1 dimension) or a matrix (2) is written, not " +
                              std::to_string(array.ndim()) + " dimensions");
    DataContents data;
    py::ssize_t rows = array.shape(0), cols = array.ndim() == 2 ? array.shape(1) : 0;
    if (rows > INT_MAX || cols > INT_MAX || (cols > 0 && rows > INT_MAX / cols))
        throw py::value_error("tallyworks.save: too many entries for a data file");
    data.rows = array.ndim() == 2 ? static_cast<int>(rows) : -1;
    data.cols = static_cast<int>(cols);
    size_t count = static_cast<size_t>(array.size());
    if (array.dtype().kind() == 'c') {
        auto values = py::array_t<std::complex<double>, py::array::c_style | py::array::forcecast>::ensure(array);
        data.dtype = 'C';
        data.complex.resize(count);
        if (count)
            std::memcpy(data.complex.data(), values.data(), count * sizeof(ComplexNum));
    } else {
        auto values = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
        if (!values)
            throw py::type_error("tallyworks.save: the array's entries are no numbers");
        data.dtype = 'R';
        data.real.assign(values.data(), values.data() + count);
    }
    embedded([&] { write_data_file(path.c_str(), kName, data); }, warning, error);
}

}  // namespace

PYBIND11_MODULE(tallyworks, m)
{
    m.doc() = "Tally-Works data files for numpy, read and written by the tools' own library.";
    static py::exception<LibraryError> error(m, "Error", PyExc_RuntimeError);
    static py::object warning = py::reinterpret_steal<py::object>(
        PyErr_NewException("tallyworks.DataWarning", PyExc_UserWarning, nullptr));
    m.attr("DataWarning") = warning;
    m.def(
        "load", [](const py::object &path) { return load(path, warning.ptr(), error.ptr()); }, py::arg("path"),
        "Reads a data file as the tools read it: a float64 or complex128 array, a vector or rows x cols.\n"
        "The reader's messages come as tallyworks.DataWarning; a fatal error raises tallyworks.Error.");
    m.def(
        "save", [](const py::object &path, const py::object &array) { save(path, array, warning.ptr(), error.ptr()); },
        py::arg("path"), py::arg("array"),
        "Writes a real or complex vector or matrix as the tools write a data file, byte for byte.");
}
