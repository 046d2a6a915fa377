// Fills a workbook package natively from a list of operations, for the tests
// that check the result with readers we did not write:
//   ledgerfill_workbook_fill TEMPLATE OUTPUT OPERATIONS
// Operations, one a line (texts UTF-8, "\n" for a line break):
//   text ROW COLUMN TEXT     frame FIRST LAST WEIGHT     geometry FIRST LAST
//   picture PNG LEFT TOP WIDTH HEIGHT
// geometry prints "FIRST LAST left top width height". On a refused operation
// it prints "failed: OPERATION: REASON", writes nothing and exits with 1;
// a template that is not a workbook package exits with 2.
#include "workbook_package.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

bool read_file(const std::string& path, std::string* bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    *bytes = all.str();
    return static_cast<bool>(in);
}

std::string unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: ledgerfill_workbook_fill TEMPLATE OUTPUT OPERATIONS\n";
        return 64;
    }
    std::string bytes;
    if (!read_file(argv[1], &bytes)) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 64;
    }
    workbook_package package;
    if (failure refused = package.open(std::move(bytes))) {
        std::cout << "refused: " << refused.operation << ": " << refused.reason << "\n";
        return 2;
    }
    std::ifstream operations(argv[3]);
    std::string line;
    failure failed;
    while (!failed && std::getline(operations, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "text") {
            int32_t row = 0, column = 0;
            words >> row >> column;
            std::string text;
            std::getline(words, text);
            failed = package.write_cell_text(row, column, unescaped(text.empty() ? text : text.substr(1)));
        } else if (kind == "frame") {
            std::string first, last;
            int weight = 0;
            words >> first >> last >> weight;
            failed = package.frame_range(first.c_str(), last.c_str(), static_cast<int16_t>(weight));
        } else if (kind == "geometry") {
            std::string first, last;
            words >> first >> last;
            range_box box;
            failed = package.range_geometry(first.c_str(), last.c_str(), &box);
            if (!failed)
                std::printf("%s %s %.4f %.4f %.4f %.4f\n", first.c_str(), last.c_str(), box.left, box.top, box.width,
                            box.height);
        } else if (kind == "picture") {
            std::string path, png;
            double left = 0, top = 0, width = 0, height = 0;
            words >> path >> left >> top >> width >> height;
            failed = read_file(path, &png) ? package.add_png_picture(png, left, top, width, height)
                                           : failure("picture", "cannot read " + path);
        }
    }
    std::string saved;
    if (!failed)
        failed = package.save(&saved);
    if (failed) {
        std::cout << "failed: " << failed.operation << ": " << failed.reason << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << saved;
    return out ? 0 : 1;
}
