// Draws the higher-density versions of the hand-drawn XPM images: name@2x.xpm and name@3x.xpm by
// Scale2x and Scale3x (edges follow the design's diagonals instead of turning into steps of
// blocks, and no new colour appears), and for the 16 x 16 toolbar images name@1.5x.xpm, every
// other pixel of the @3x drawing. The colour table and its letters stay the design's, so a
// drawing can be retouched by hand afterwards.
//
//   make_dense_images resources/images toolbar0 toolbar1 ... (names without .xpm)

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An image as its XPM text describes it. The scalers copy the colour lines unchanged and only
// rearrange letters in the rows, so a letter means the same colour in every output.
struct Xpm {
    int width = 0, height = 0;
    std::vector<std::string> colours;  // the colour lines as written, one character a pixel
    std::vector<std::string> rows;
};

// The quoted strings of the file, in order.
std::vector<std::string> quotedStrings(const std::string& text)
{
    std::vector<std::string> strings;
    for (std::size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 1)) {
        const std::size_t end = text.find('"', at + 1);
        if (end == std::string::npos)
            break;
        strings.push_back(text.substr(at + 1, end - at - 1));
        // Continue after the closing quote; otherwise it would be taken for the opening quote of
        // the next string.
        at = end;
    }
    return strings;
}

Xpm readXpm(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> strings = quotedStrings(text.str());
    if (strings.empty())
        throw std::runtime_error("no XPM in " + path);
    Xpm xpm;
    int count = 0, perPixel = 0;
    std::istringstream(strings[0]) >> xpm.width >> xpm.height >> count >> perPixel;
    // One header, the colour lines and the rows must account for every string: "16 16 4 1" needs 1
    // + 4 + 16 = 21. A header that cannot be parsed leaves perPixel at 0 and is refused here too.
    if (perPixel != 1 || int(strings.size()) != 1 + count + xpm.height)
        throw std::runtime_error("unexpected XPM layout in " + path);
    xpm.colours.assign(strings.begin() + 1, strings.begin() + 1 + count);
    xpm.rows.assign(strings.begin() + 1 + count, strings.end());
    return xpm;
}

// A position outside the image reads the nearest edge pixel, so the scalers need no border cases:
// in the top row the pixel "above" is the pixel itself.
char at(const Xpm& xpm, int x, int y)
{
    x = std::clamp(x, 0, xpm.width - 1);
    y = std::clamp(y, 0, xpm.height - 1);
    return xpm.rows[std::size_t(y)][std::size_t(x)];
}

Xpm scale2x(const Xpm& in)
{
    Xpm out{in.width * 2, in.height * 2, in.colours, std::vector<std::string>(std::size_t(in.height) * 2, std::string(std::size_t(in.width) * 2, ' '))};
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const char b = at(in, x, y - 1), d = at(in, x - 1, y), e = at(in, x, y), f = at(in, x + 1, y), h = at(in, x, y + 1);
            // b, d, f and h are the neighbours above, left, right and below e. Where opposite
            // neighbours are equal the pixel lies in a line or a flat area and is simply doubled.
            // With b and d '#' and e, f and h '.', only the top-left quarter becomes '#', which
            // cuts the step.
            const bool edge = b != h && d != f;
            out.rows[std::size_t(2 * y)][std::size_t(2 * x)] = edge && d == b ? d : e;
            out.rows[std::size_t(2 * y)][std::size_t(2 * x + 1)] = edge && b == f ? f : e;
            out.rows[std::size_t(2 * y + 1)][std::size_t(2 * x)] = edge && d == h ? d : e;
            out.rows[std::size_t(2 * y + 1)][std::size_t(2 * x + 1)] = edge && h == f ? f : e;
        }
    return out;
}

// Uses the same edge test as scale2x, on blocks of nine. The corners follow the same rule, the
// middles of the sides need a diagonal neighbour as well, and the centre p[4] always stays e.
Xpm scale3x(const Xpm& in)
{
    Xpm out{in.width * 3, in.height * 3, in.colours, std::vector<std::string>(std::size_t(in.height) * 3, std::string(std::size_t(in.width) * 3, ' '))};
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const char a = at(in, x - 1, y - 1), b = at(in, x, y - 1), c = at(in, x + 1, y - 1);
            const char d = at(in, x - 1, y), e = at(in, x, y), f = at(in, x + 1, y);
            const char g = at(in, x - 1, y + 1), h = at(in, x, y + 1), i = at(in, x + 1, y + 1);
            char p[9];
            std::fill(std::begin(p), std::end(p), e);
            if (b != h && d != f) {
                p[0] = d == b ? d : e;
                // A side's middle joins a coloured corner only if the pixel diagonally beyond its
                // other end differs from e. With b, c and d '#' and e and f '.', p[1] becomes '#';
                // with c '.' it stays '.'.
                p[1] = (d == b && e != c) || (b == f && e != a) ? b : e;
                p[2] = b == f ? f : e;
                p[3] = (d == b && e != g) || (d == h && e != a) ? d : e;
                p[5] = (b == f && e != i) || (h == f && e != c) ? f : e;
                p[6] = d == h ? d : e;
                p[7] = (d == h && e != i) || (h == f && e != g) ? h : e;
                p[8] = h == f ? f : e;
            }
            // p is stored row by row: k = 5 lands in row 3y + 1, column 3x + 2.
            for (int k = 0; k < 9; ++k)
                out.rows[std::size_t(3 * y + k / 3)][std::size_t(3 * x + k % 3)] = p[k];
        }
    return out;
}

// Keeps the even rows and columns. Of a tripled image, two design pixels give the columns 0, 2 and
// 4, so three pixels stand for two: 16 becomes 48, then 24.
Xpm everyOtherPixel(const Xpm& in)
{
    Xpm out{in.width / 2, in.height / 2, in.colours, {}};
    for (int y = 0; y < out.height; ++y) {
        std::string row;
        for (int x = 0; x < out.width; ++x)
            row += at(in, 2 * x, 2 * y);
        out.rows.push_back(row);
    }
    return out;
}

// The name becomes a C array name, so it must be a valid identifier; main therefore passes
// "_2x_xpm" where the file name has "@2x".
void writeXpm(const std::string& path, const std::string& name, const std::string& comment, const Xpm& xpm)
{
    std::ofstream out(path);
    out << "/* XPM */\n/* " << comment << " */\nstatic const char* const " << name << "[] = {\n";
    out << '"' << xpm.width << ' ' << xpm.height << ' ' << xpm.colours.size() << " 1\",\n";
    for (const std::string& colour : xpm.colours)
        out << '"' << colour << "\",\n";
    for (std::size_t y = 0; y < xpm.rows.size(); ++y)
        out << '"' << xpm.rows[y] << '"' << (y + 1 < xpm.rows.size() ? ",\n" : "\n");
    out << "};\n";
    // A file that could not be opened leaves the stream failed through all the writes above, so
    // one check covers it.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

// Returns 2 for wrong usage and 1 at the first failure. That failure ends the run: later names are
// not drawn, and files already written stay.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: make_dense_images FOLDER NAME...\n";
        return 2;
    }
    try {
        const std::string folder = argv[1];
        for (int i = 2; i < argc; ++i) {
            const std::string name = argv[i];
            const Xpm design = readXpm(folder + "/" + name + ".xpm");
            // Kept because both the @3x file and the @1.5x file are made from it.
            const Xpm triple = scale3x(design);
            writeXpm(folder + "/" + name + "@2x.xpm", name + "_2x_xpm", name + ".xpm at twice the density, by Scale2x", scale2x(design));
            writeXpm(folder + "/" + name + "@3x.xpm", name + "_3x_xpm", name + ".xpm at three times the density, by Scale3x", triple);
            if (design.width == 16 && design.height == 16)
                writeXpm(folder + "/" + name + "@1.5x.xpm", name + "_1_5x_xpm",
                         name + ".xpm at 1.5 times the density: every other pixel of the Scale3x drawing", everyOtherPixel(triple));
        }
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << "\n";
        return 1;
    }
    return 0;
}
