#include <cmath>
#include <cstdio>
#include <cstring>

#include "frame/frame.h"
#include "base/messages.h"
#include "numio.h"

static const char kUsage[] =
    "ringplot [output]";
static const char kHelp[] =
    "Writes the unit circle as a complex plot file.\n"
    "Reads nothing; writes the plot file, by default ringplot.dat.\n";

int main(int argc, char **argv)
{
    Frame f;
    frame_init(&f, {"ringplot", kNoInputs, kOutputSlot, kUsage, kHelp});
    if (argc < 2) {
        msg_printf(" ringplot: No output file on command line.  Defaulting to 'ringplot.dat'.\n");
        std::strcpy(f.output_name, "ringplot.dat");
        f.output_given = true;
    }
    for (int i = 1; i < argc; i++)
        frame_refuse(&f, frame_next(&f, argv[i]), argv[i]);
    TypedFile *out = frame_open_output(&f, "", 'C', 0, 0);

    out_printf(out->fp, "color = blue\n");
    // The angle grows by repeated addition; 101 points, stopping just short of closing the circle.
    const double step = 6.28 / 100;
    double angle = 0.0;
    do {
        out_printf(out->fp, "%f\t%f\n", std::cos(angle), std::sin(angle));
        angle += step;
    } while (angle < 6.3);
    out_printf(out->fp, "color = fuchsia\n");
    return frame_finish(&f, out);
}
