// formc: reads a form description and writes its form image, the resource the program carries.
//
//     formc <description> <image>
//
// A description that does not read stops the build: the error names the file and the line, and
// no image is left behind, not even one of an earlier build.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "toolkit/FormDescription.h"
#include "toolkit/FormImage.h"
#include "toolkit/FormReader.h"

int main(int argc, char** argv) {
    using namespace setup::forms;
    if (argc != 3) {
        std::fputs("usage: formc <description> <image>\n", stderr);
        return 2;
    }
    const std::string path = argv[1], imagePath = argv[2];
    std::remove(imagePath.c_str());  // an earlier build's image must not outlive a failure
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return 1;
    }
    std::string image;
    try {
        image = EncodeFormImage(ReadFormSpec(ParseFormDescription(text.str(), path), path), path);
    } catch (const setup::Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    std::ofstream out(imagePath, std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
        std::remove(imagePath.c_str());
        std::fprintf(stderr, "%s: cannot be written\n", imagePath.c_str());
        return 1;
    }
    return 0;
}
