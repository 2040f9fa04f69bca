// Writes the program's manual page (section 6), made from the same tables
// as its --help, to a file.
#include <cstdio>
#include <string>

#include "app/command_line.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT.6 YYYY-MM-DD\n", argv[0]);
        return 2;
    }
    std::string page = quenby::manualPage(argv[2]);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
