// molinspect FILE...: what the molecule model perceives in molfiles and SD files, one JSON object
// per record and line, for tests and for comparisons with other toolkits. Records are numbered
// from 1 in each file.
#include <fstream>
#include <iostream>

#include "geometry/inchi_binding.h"
#include "tools/molinspect_records.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: molinspect FILE...\n";
        return 1;
    }
    geometry::installInChIBinding();
    int status = 0;
    for (int k = 1; k < argc; ++k) {
        std::ifstream in(argv[k], std::ios::binary);
        if (!in) {
            std::cerr << "molinspect: cannot open " << argv[k] << '\n';
            status = 1;
            continue;
        }
        try {
            tools::inspectRecords(in, std::cout);
        } catch (const std::exception& e) {
            std::cerr << "molinspect: " << argv[k] << ": " << e.what() << '\n';
            status = 1;
        }
    }
    std::cout.flush();
    return std::cout ? status : 1;
}
