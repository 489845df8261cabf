#include <cmath>
#include <cstdio>

#include "complexnum.h"
#include "io/dataline.h"
#include "frame/frame.h"
#include "base/messages.h"
#include "numio.h"

static const char kUsage[] =
    "gridpaint [-ascii] [-color] [-contr contrast] [-brightness brightness] input [output]";
static const char kHelp[] =
    "Renders a matrix as a PGM or PPM image.\n"
    "  -ascii        write the plain (text) format (-as)\n"
    "  -color        write a colour PPM image (-co)\n"
    "  -contr c      multiply every entry by c first (-cont)\n"
    "  -brightness b add b to every entry first (-brigh)\n"
    "Reads a matrix data file; writes an image, by default the input name cut at\n"
    "its last '.' plus \".ppm\".\n";

constexpr int kFullScale = 255;
constexpr int kPlainLineLimit = 70;
constexpr int kSampleTextSize = 99;
constexpr double kMinStart = 9e9;
constexpr double kMaxStart = -9e9;

// The blue-green-red-white ramp: the grey level `value` of `full` becomes red, green and blue.
// The precisions are part of the result: the ramp must give the same bytes everywhere.
static void color_function(int *red, int *green, int *blue, float value, float full)
{
    const float k = 2.2222223f;
    float x = value / full;
    float r = 0, g = 0, b = 0;
    if (static_cast<double>(x) < 0.45) {
        g = x * k;
        b = static_cast<float>((0.45 - x) * k);
    } else if (static_cast<double>(x) < 0.9) {
        r = static_cast<float>((x - 0.45) * k);
        g = static_cast<float>((0.9 - x) * k);
    } else {
        r = 1;
        g = b = x > 1.0 ? 1.0f : static_cast<float>((x - 0.9) / 0.1);
    }
    *red = static_cast<int>(r * 255.0);
    *green = static_cast<int>(g * 255.0);
    *blue = static_cast<int>(b * 255.0);
}

// Writes one sample: a byte in the raw formats; digits and a blank in the plain ones, which
// break their lines before they would pass 70 characters.
static void putpix(int sample, int plain, int *line_length, FILE *fp)
{
    if (!plain) {
        std::putc(sample & 0xff, fp);
        return;
    }
    char text[kSampleTextSize];
    int n = std::snprintf(text, sizeof text, "%d", sample);
    if (*line_length + n + 1 > kPlainLineLimit) {
        std::putc('\n', fp);
        *line_length = n + 1;
    } else {
        *line_length += n + 1;
    }
    std::fprintf(fp, "%s ", text);
}

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, {"gridpaint", kOneInput, kOutputSlot, kUsage, kHelp, nullptr, kWritesNoNumbers});
    if (argc < 2)
        fatal("ERROR gridpaint: No input file on command line.");
    int plain = 0, colour = 0;
    float contrast = 1.0f, brightness = 0.0f;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        ArgKind kind = frame_next(&f, arg);
        if (kind != ARG_OPTION) {
            frame_refuse(&f, kind, arg);
        } else if (option_matches(arg, "-ascii", 3)) {
            plain = 1;
        } else if (option_matches(arg, "-contr", 5)) {
            if (i + 1 >= argc)
                fatal("ERROR gridpaint: Missing contrast value.");
            if (!scan_float(argv[++i], &contrast))
                fatal("ERROR gridpaint: Bad contrast value '%s'.", argv[i]);
        } else if (option_matches(arg, "-color", 3)) {
            colour = 1;
        } else if (option_matches(arg, "-brightness", 6)) {
            if (i + 1 >= argc)
                fatal("ERROR gridpaint: Missing brightness value.");
            if (!scan_float(argv[++i], &brightness))
                fatal("ERROR gridpaint: Bad brightness value '%s'.", argv[i]);
        } else {
            frame_refuse(&f, kind, arg);
        }
    }
    frame_require_inputs(&f);
    TypedFile *in = f.input[0];
    if (!in->fp)
        fatal("ERROR gridpaint: Can't open input file '%s'.", f.input_name[0]);
    if (in->cols < 2)
        fatal("ERROR gridpaint: Input file is not a matrix.");
    frame_check_shape(&f, in->rows, in->cols);
    int entries = in->rows * in->cols;
    float *image = static_cast<float *>(frame_alloc(&f, entries, sizeof(float)));

    // The image is no data file: a plain stream, no type header.
    frame_output_name(&f, ".ppm");
    msg_printf("\t(Writing output to %s)\n", f.output_name);
    TypedFile out = {in->rows, in->cols, 'R', frame_plain_output(&f)};
    if (!out.fp)
        fatal("ERROR gridpaint: Can't open output file '%s'.", f.output_name);

    LineReader r;
    reader_init(&r, in->fp, COUNT_DATA_LINES);
    double value = 0, re = 0, im = 0;
    double minimum = kMinStart, maximum = kMaxStart;
    // The file holds rows x cols entries; lines beyond them are not read.
    for (int k = 0; k < entries && next_data_line(&r); k++) {
        if (in->dtype == 'C')
            read_complex_entry(&r, f.tool, &re, &im);
        else
            read_real_entry(&r, f.tool, 2, nullptr, &re);
        value = in->dtype == 'C' ? magnitude(re, im) : re;
        double e = brightness + contrast * value;
        image[k] = static_cast<float>(e);
        if (e < minimum)
            minimum = e;
        if (e > maximum)
            maximum = e;
    }
    std::fclose(in->fp);
    in->fp = nullptr;
    msg_printf("Max=%f, Min=%f\n", maximum, minimum);

    std::fputs(colour ? (plain ? "P3\n" : "P6\n") : (plain ? "P2\n" : "P5\n"), out.fp);
    std::fputs("# Creator: Tally-Works version 1.1\n", out.fp);
    std::fprintf(out.fp, "%d %d\n%d\n", in->cols, in->rows, kFullScale);
    int line_length = 0;
    for (int k = 0; k < entries; k++) {
        double t = (image[k] - minimum) * 255.0 / (maximum - minimum);
        // All entries equal leave nothing to stretch: every pixel is 0. A level beyond the scale
        // (a stored entry that single precision moved past an extreme, or one no line supplied)
        // is held at full scale so that the image stays valid.
        int grey = 0;
        if (maximum != minimum && !std::isnan(t))
            grey = std::fabs(t) >= kFullScale ? kFullScale : std::abs(static_cast<int>(t));
        if (colour) {
            int red, green, blue;
            color_function(&red, &green, &blue, static_cast<float>(grey), static_cast<float>(kFullScale));
            putpix(red, plain, &line_length, out.fp);
            putpix(green, plain, &line_length, out.fp);
            putpix(blue, plain, &line_length, out.fp);
        } else {
            putpix(grey, plain, &line_length, out.fp);
        }
    }
    if (plain)
        std::putc('\n', out.fp);
    return frame_finish(&f, &out);
}
