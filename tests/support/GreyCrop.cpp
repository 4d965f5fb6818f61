#include "tests/support/GreyCrop.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>

namespace vpltest {

bool CropGreyToInk(const std::filesystem::path& File, int Margin) {
    // Pages of several megabytes, hundreds a test: read once into a buffer
    // that is not cleared first.
    std::unique_ptr<char[]> Px;
    int W = 0, H = 0;
    {
        std::FILE* In = std::fopen(File.c_str(), "rb");
        if (!In) return false;
        int MaxVal = 0;
        const bool Header = std::fscanf(In, "P5 %d %d %d", &W, &H, &MaxVal) == 3 &&
                            std::fgetc(In) != EOF && MaxVal == 255 && W > 0 && H > 0;
        const size_t Size = Header ? size_t(W) * size_t(H) : 0;
        if (Header) Px.reset(new char[Size]);
        const bool Read = Header && std::fread(Px.get(), 1, Size, In) == Size;
        std::fclose(In);
        if (!Read) return false;
    }
    int X0 = W, Y0 = H, X1 = -1, Y1 = -1;
    for (int Y = 0; Y < H; ++Y) {
        const auto* Row = reinterpret_cast<const uint8_t*>(Px.get()) + size_t(Y) * size_t(W);
        int First = 0;
        while (First < W && Row[First] == 255) ++First;
        if (First == W) continue;
        int Last = W - 1;
        while (Row[Last] == 255) --Last;
        X0 = std::min(X0, First), X1 = std::max(X1, Last);
        Y0 = std::min(Y0, Y), Y1 = Y;
    }
    if (X1 < 0) return true;
    X0 = std::max(0, X0 - Margin), Y0 = std::max(0, Y0 - Margin);
    X1 = std::min(W - 1, X1 + Margin), Y1 = std::min(H - 1, Y1 + Margin);
    if (X0 == 0 && Y0 == 0 && X1 == W - 1 && Y1 == H - 1) return true;
    const int CW = X1 - X0 + 1, CH = Y1 - Y0 + 1;
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    Out << "P5\n" << CW << ' ' << CH << "\n255\n";
    for (int Y = Y0; Y <= Y1; ++Y)
        Out.write(Px.get() + size_t(Y) * size_t(W) + size_t(X0), std::streamsize(CW));
    return bool(Out);
}

}  // namespace vpltest
