// A large file embedded through the public class and saved, and extracted
// again from the saved PDF.
//   bench_attachments data <file> <megabytes>
//     writes a file of that size: text-like lines, compressible as logs are
//   bench_attachments embed <file> <pdf>
//     embeds the file in a new document and saves it
//   bench_attachments extract <pdf> <file>
//     loads the PDF and writes its first embedded file
// bench/attachments.sh times embed and extract against qpdf and pdfdetach.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include <velmopdf/VelmoPDF.h>
#include "platform/files/WideFile.h"

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "data") == 0) {
        const size_t Size = static_cast<size_t>(std::atoll(argv[3])) << 20;
        static const char* const Words[] = {"request", "served", "cache", "miss", "user",
                                            "GET", "POST", "/index.html", "200", "404"};
        std::mt19937 Random(7);
        std::string Data;
        Data.reserve(Size + 128);
        while (Data.size() < Size) {
            Data += std::to_string(Random() % 100000);
            for (int W = 0; W < 6; ++W) {
                Data += ' ';
                Data += Words[Random() % 10];
            }
            Data += ' ';
            Data += std::to_string(Random());
            Data += '\n';
        }
        Data.resize(Size);
        std::ofstream(argv[2], std::ios::binary).write(Data.data(), static_cast<std::streamsize>(Size));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "embed") == 0) {
        velmo::TVelmoPDF Lib;
        Lib.NewDocument();
        if (Lib.EmbedFile(u"data", velmo::FileSystemNameToWide(argv[2]), u"text/plain") != 1) return 1;
        return Lib.SaveToFile(velmo::FileSystemNameToWide(argv[3])) == 1 ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "extract") == 0) {
        velmo::TVelmoPDF Lib;
        if (Lib.LoadFromFile(velmo::FileSystemNameToWide(argv[2]), u"") != 1) return 1;
        return Lib.GetEmbeddedFileContentToFile(1, velmo::FileSystemNameToWide(argv[3])) == 1 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: %s data <file> <MB> | embed <file> <pdf> | extract <pdf> <file>\n",
                 argv[0]);
    return 2;
}
