// The modulus job done the plain stdio way, as a yardstick for bench/modulus.sh:
// fgets + sscanf + printf, nothing else. Not one of the tools.
#include <cmath>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::printf("usage: plain_modulus in.cpx out.mag\n");
        return 1;
    }
    FILE *in = std::fopen(argv[1], "r");
    FILE *out = std::fopen(argv[2], "w");
    if (!in || !out) {
        std::printf("plain_modulus: cannot open files\n");
        return 1;
    }
    char line[500];
    if (!std::fgets(line, sizeof line, in))
        return 1;
    std::fputs("!<Type> Real, Vector </Type>\n", out);
    int k = 0;
    double re, im;
    while (std::fgets(line, sizeof line, in))
        if (std::sscanf(line, "%lf %lf", &re, &im) == 2)
            std::fprintf(out, "%d\t%e\n", k++, std::sqrt(re * re + im * im));
    std::fclose(in);
    return std::fclose(out) != 0;
}
