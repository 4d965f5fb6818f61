// Barcodes drawn through the public library class into one saved PDF.
//   bench_barcodes data <folder>
//     writes <folder>/<kind>.txt: 10,000 data lines for each symbology, in
//     the form zint takes (Intelligent Mail: tracking-routing)
//   bench_barcodes draw <kind> <data file> <pdf>
//     draws every line of the data file as a symbol of that kind, many to a
//     page, and saves the PDF
// bench/barcodes.sh times `draw` against `zint --batch --filetype=svg`.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "platform/files/WideFile.h"
#include "platform/text/AnsiCodePage.h"

namespace {

constexpr int Count = 10000;
const char* const Kinds[] = {"code39", "ean13", "code128", "postnet", "i2of5",
                             "pdf417", "datamatrix", "qr", "imb"};

std::string Digits(unsigned long long V, int N) {
    std::string S(size_t(N), '0');
    for (int i = N - 1; i >= 0 && V; --i, V /= 10) S[size_t(i)] = char('0' + V % 10);
    return S;
}

std::string Ean13(int i) {
    std::string S = "400" + Digits(unsigned(i) * 7919u, 9);
    int Sum = 0;
    for (int k = 0; k < 12; ++k) Sum += (S[size_t(k)] - '0') * (k % 2 ? 3 : 1);
    return S + char('0' + (10 - Sum % 10) % 10);
}

std::string Line(const std::string& Kind, int i) {
    char B[128];
    if (Kind == "code39") std::snprintf(B, sizeof B, "CODE39-%05d", i);
    else if (Kind == "ean13") return Ean13(i);
    else if (Kind == "code128") std::snprintf(B, sizeof B, "Item %05d/AB12345678", i);
    else if (Kind == "postnet") return Digits(unsigned(i) * 104729u % 100000000000ull, 11);
    else if (Kind == "i2of5") return Digits(unsigned(i) * 15485863u, 10);
    else if (Kind == "pdf417")
        std::snprintf(B, sizeof B, "Record %05d: Jane Doe, 1 Main Street, 0123456789012", i);
    else if (Kind == "datamatrix") std::snprintf(B, sizeof B, "DM%05d-LOT 0123456789 ABCDEF", i);
    else if (Kind == "qr") std::snprintf(B, sizeof B, "https://example.com/item/%05d?ref=0123456789", i);
    else if (Kind == "imb") return "00040123456" + Digits(unsigned(i), 9) + "-" + Digits(unsigned(i) * 31u, 11);
    else return {};
    return B;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "data") == 0) {
        for (const char* K : Kinds) {
            std::ofstream Out(std::string(argv[2]) + "/" + K + ".txt");
            for (int i = 0; i < Count; ++i) Out << Line(K, i) << '\n';
        }
        return 0;
    }
    if (argc != 5 || std::strcmp(argv[1], "draw") != 0) {
        std::fprintf(stderr, "usage: %s data <folder> | draw <kind> <data file> <pdf>\n", argv[0]);
        return 2;
    }
    const std::string Kind = argv[2];
    std::vector<std::u16string> Texts;
    {
        std::ifstream In(argv[3]);
        std::string L;
        while (std::getline(In, L)) {
            if (Kind == "imb") L.erase(L.find('-'), 1);
            Texts.push_back(velmo::AnsiToWide(L));
        }
    }
    const bool Linear = Kind == "code39" || Kind == "ean13" || Kind == "code128" ||
                        Kind == "postnet" || Kind == "i2of5" || Kind == "imb";
    // A grid on A4 pages: 3 x 20 linear symbols or 5 x 7 square ones.
    const int Across = Linear ? 3 : 5, Down = Linear ? 20 : 7;
    const double CellW = 595.0 / Across, CellH = 842.0 / Down;
    velmo::TVelmoPDF Lib;
    int Failed = 0;
    for (size_t i = 0; i < Texts.size(); ++i) {
        const int Slot = int(i % size_t(Across * Down));
        if (Slot == 0 && i > 0) Lib.NewPage();
        const double X = 10 + (Slot % Across) * CellW, Top = 832 - (Slot / Across) * CellH;
        const std::u16string& T = Texts[i];
        int32_t R = 0;
        if (Kind == "code39") R = Lib.DrawBarcode(X, Top, CellW - 20, CellH - 12, T, 1, 0);
        else if (Kind == "ean13") R = Lib.DrawBarcode(X, Top, CellW - 20, CellH - 12, T, 2, 0);
        else if (Kind == "code128") R = Lib.DrawBarcode(X, Top, CellW - 20, CellH - 12, T, 3, 0);
        else if (Kind == "postnet") R = Lib.DrawBarcode(X, Top, CellW - 20, 9, T, 4, 0);
        else if (Kind == "i2of5") R = Lib.DrawBarcode(X, Top, CellW - 20, CellH - 12, T, 5, 0);
        else if (Kind == "imb") R = Lib.DrawIntelligentMailBarcode(X, Top, 1.44, 10.4, 3.2, 1.3, T, 0);
        else if (Kind == "pdf417") R = Lib.DrawPDF417SymbolEx(X, Top, T, 0, 4, 0, -1, 0.8, 3);
        else if (Kind == "datamatrix") R = Lib.DrawDataMatrixSymbol(X, Top, 3, T, 1, 0, 0);
        else if (Kind == "qr") R = Lib.DrawQRCode(X, Top, CellW - 30, T, 0, 0);
        if (R != 1) ++Failed;
    }
    if (Lib.SaveToFile(velmo::FileSystemNameToWide(argv[4])) != 1) return 1;
    if (Failed) std::fprintf(stderr, "%s: %d symbols refused\n", Kind.c_str(), Failed);
    return Failed ? 1 : 0;
}
