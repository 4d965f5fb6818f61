// Writes the seeds of the skin_archive and skin_ini fuzz targets: small
// archives of every version (one with a repeated name, one empty) and INI
// texts. Not part of the build; run it by hand when the seeds need making
// again:
//   c++ -std=c++20 -I. tests/fuzz/targets/make_skin_seeds.cpp skin/SkinLzh.cpp \
//       platform/files/Stream.cpp -o /tmp/skinseeds
//   /tmp/skinseeds tests/fuzz/seeds
#include <fstream>
#include <string>

#include "tests/skin/SkinFixtures.h"

using namespace velmo::skintest;

static void Write(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary) << Bytes;
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string Dir = argv[1];
    const int Versions[] = {20000, 30000, 40000, 50000, 60000, 70000};
    for (int V : Versions)
        Write(Dir + "/skin_archive/v" + std::to_string(V),
              Container(UnpackedArchive(V, SmallSkin())));
    auto Repeated = SmallSkin();
    Repeated.push_back({"DEMO_FRAMETOP.BMP", "second"});
    Write(Dir + "/skin_archive/repeated", Container(UnpackedArchive(20000, Repeated)));
    Write(Dir + "/skin_archive/empty", Container(UnpackedArchive(20000, {})));
    Write(Dir + "/skin_archive/spaces", Container(std::string(300, ' ')));

    Write(Dir + "/skin_ini/skin",
          "; a skin\r\n[Personality]\r\nSkinName = Demo\r\nKey = "
          "A=B\r\n\r\n[FORM]\r\nTopStretch=1\r\n"
          "Colour=0x1F\r\nOther=$1F\r\nBad=1F\r\n[Colours]\r\ncolor0=12345\r\n");
    Write(Dir + "/skin_ini/lf", "[a]\nx=1\ny=\ny=5\n[A]\nz=-7\n[b]\n");
    Write(Dir + "/skin_ini/nul", std::string("[s]\rk=v\r\0[t]\r", 13));
    return 0;
}
