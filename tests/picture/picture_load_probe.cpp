// Loads one file into a picture and prints what came of it, so that a test can run the load as a
// user whom permissions stop (the tests themselves usually run as root, whom none do).
//   picture_load_probe <file>    "loaded <width>x<height>", or the failure's message

#include "picture/format_table.h"
#include "picture/picture.h"
#include "platform/failure.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    vizorel::registerJpegFormats();
    vizorel::Picture picture;
    try {
        picture.loadFromFile(argv[1]);
        std::printf("loaded %dx%d\n", picture.width(), picture.height());
    } catch (const vizorel::Failure& failure) {
        std::printf("%s\n", failure.message().c_str());
    }
    return 0;
}
