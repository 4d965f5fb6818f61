// Our own skin: made the same way by every run of the generator, read back
// exactly by our archive reader, complete, with a geometry that fits its
// pictures, and embedded with the program bitmaps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/ui/host/NullHost.h"
#include "skin/SkinData.h"
#include "skin/SkinResources.h"
#include "tests/skin/OwnSkinSupport.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Xvfb.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using skintest::ArchiveMembers;
using skintest::ParsedSkinFaults;
using skintest::ReadWholeFile;
using skintest::SkinGeometryFaults;
using skintest::U16;

const char* const kOutputs[] = {"ownskin.skn", "ownskin.ini", "dirivedavir.bmp", "track.bmp",
                                "trackvert.bmp"};

std::map<std::string, std::string> FolderFiles(const fs::path& Dir) {
    std::map<std::string, std::string> Out;
    std::error_code Ec;
    for (const auto& E : fs::directory_iterator(Dir, Ec))
        if (E.is_regular_file()) Out.emplace(E.path().filename().string(), ReadWholeFile(E.path()));
    return Out;
}

std::map<std::string, std::string> Lowered(const std::map<std::string, std::string>& In) {
    std::map<std::string, std::string> Out;
    for (const auto& [Name, Body] : In) {
        std::string L = Name;
        for (char& C : L)
            if (C >= 'A' && C <= 'Z') C = char(C + 32);
        Out.emplace(L, Body);
    }
    return Out;
}

// Our built-in skin loaded by a component of its own, the way a form's
// stored skin is loaded (no skin manager is told of it).
std::unique_ptr<TSkinData> LoadOwnSkin() {
    SetWindowHost(std::make_shared<TNullHost>());
    auto Skin = std::make_unique<TSkinData>(nullptr);
    Skin->SetSkinFormtype(sfOnlyThisForm);
    const std::span<const uint8_t> Packed = OwnSkinArchive();
    TMemoryStream S;
    S.WriteBuffer(Packed.data(), int64_t(Packed.size()));
    Skin->LoadFromStream(S);
    return Skin;
}

TBitmap BmpOf(const std::string& Bytes) {
    TBitmap B;
    TMemoryStream S;
    S.WriteBuffer(Bytes);
    S.SetPosition(0);
    B.LoadFromStream(S);
    return B;
}

// All images side by side in rows, twice their size, on a grey ground.
void SaveContactSheet(const std::vector<TBitmap>& Images, const fs::path& File) {
    const int Scale = 2, Gap = 8, RowWidth = 1000;
    int X = Gap, Y = Gap, RowH = 0, W = 0;
    struct TPlace {
        int X, Y;
    };
    std::vector<TPlace> Places;
    for (const TBitmap& B : Images) {
        if (X > Gap && X + B.Width() * Scale > RowWidth) X = Gap, Y += RowH + Gap, RowH = 0;
        Places.push_back({X, Y});
        X += B.Width() * Scale + Gap;
        W = std::max(W, X);
        RowH = std::max(RowH, B.Height() * Scale);
    }
    TBitmap Sheet(W, Y + RowH + Gap, pf24bit);
    for (int J = 0; J < Sheet.Height(); ++J)
        for (int I = 0; I < Sheet.Width(); ++I) Sheet.SetPixel(I, J, 0xD0D0D0);
    for (size_t K = 0; K < Images.size(); ++K)
        for (int J = 0; J < Images[K].Height() * Scale; ++J)
            for (int I = 0; I < Images[K].Width() * Scale; ++I)
                Sheet.SetPixel(Places[K].X + I, Places[K].Y + J, Images[K].GetPixel(I / Scale, J / Scale));
    Sheet.SaveToFile(File.u16string());
}

TEST(OwnSkin, GeneratedCompleteStable) {
    const fs::path Base = fs::temp_directory_path() / ("ownskin-" + std::to_string(getpid()));
    fs::remove_all(Base);
    // Two runs in different folders, time zones and locales.
    struct TRun {
        const char* Folder;
        const char* Env;
    };
    const TRun Runs[] = {{"first", "TZ=UTC LC_ALL=C"},
                         {"second/deeper", "TZ=Pacific/Chatham LC_ALL=de_DE.UTF-8 LANG=tr_TR.UTF-8"}};
    for (const TRun& R : Runs) {
        fs::create_directories(Base / R.Folder);
        const std::string Cmd = "cd '" + (Base / R.Folder).string() + "' && exec env " + R.Env + " '" +
                                VPL_SKINGEN + "' out --members members";
        const vpltest::CommandResult Res = vpltest::RunCommand({"sh", "-c", Cmd}, 60);
        ASSERT_EQ(Res.exitCode, 0) << Cmd << "\n" << Res.err;
    }
    const fs::path A = Base / Runs[0].Folder, B = Base / Runs[1].Folder;
    for (const char* Name : kOutputs) {
        const std::string First = ReadWholeFile(A / "out" / Name);
        EXPECT_FALSE(First.empty()) << Name;
        EXPECT_TRUE(First == ReadWholeFile(B / "out" / Name)) << Name << " differs between runs";
    }
    const auto Loose = FolderFiles(A / "members");
    EXPECT_TRUE(Loose == FolderFiles(B / "members")) << "loose members differ between runs";

    // The program carries what the generator makes.
    const std::string Packed = ReadWholeFile(A / "out" / "ownskin.skn");
    const std::span<const uint8_t> Embedded = OwnSkinArchive();
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(Embedded.data()), Embedded.size()) == Packed);

    // Our reader gives exactly the loose members, the INI among them.
    const auto Members = ArchiveMembers(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Packed.data()), Packed.size()));
    ASSERT_FALSE(Members.empty());
    EXPECT_EQ(Members.size(), Loose.size());
    EXPECT_TRUE(Members == Lowered(Loose)) << "archive and loose members differ";
    const std::string IniText = ReadWholeFile(A / "out" / "ownskin.ini");
    ASSERT_TRUE(Members.count("slate.ini"));
    EXPECT_TRUE(Members.at("slate.ini") == IniText);

    // Every object, colour and caption button, with sizes and margins that
    // fit the pictures.
    for (const std::string& F : SkinGeometryFaults(IniText, Members)) ADD_FAILURE() << F;

    // The component's load parses it whole: every object of the parse's
    // table, the derived ones and the program's grooves among them.
    const std::unique_ptr<TSkinData> Skin = LoadOwnSkin();
    EXPECT_FALSE(Skin->Empty);
    for (const std::string& F : ParsedSkinFaults(*Skin, IniText)) ADD_FAILURE() << F;

    // The program bitmaps, found by name in any case.
    struct TProgramBitmap {
        const char* Name;
        int W, H;
        TPixelFormat Format;
    };
    const TProgramBitmap Programs[] = {{"DIRIVEDAVIR", 64, 16, pf1bit},
                                       {"Track", 16, 4, pf4bit},
                                       {"trackvert", 4, 16, pf4bit}};
    std::vector<TBitmap> Sheet;
    for (const TProgramBitmap& P : Programs) {
        TBitmap Bmp;
        ASSERT_TRUE(LoadFromResourceName(Bmp, P.Name)) << P.Name;
        EXPECT_EQ(Bmp.Width(), P.W) << P.Name;
        EXPECT_EQ(Bmp.Height(), P.H) << P.Name;
        EXPECT_EQ(Bmp.PixelFormat(), P.Format) << P.Name;
        Sheet.push_back(Bmp);
    }
    // Four glyphs, black on white: each cell has ink and a white rim.
    {
        TBitmap Glyphs;
        ASSERT_TRUE(LoadFromResourceName(Glyphs, "DIRIVEDAVIR"));
        for (int Cell = 0; Cell < 4; ++Cell) {
            int Ink = 0, RimInk = 0;
            for (int Y = 0; Y < 16; ++Y)
                for (int X = 0; X < 16; ++X) {
                    const bool Black = Glyphs.GetPixel(16 * Cell + X, Y) == 0;
                    Ink += Black;
                    if (X == 0 || Y == 0 || X == 15 || Y == 15) RimInk += Black;
                }
            EXPECT_GT(Ink, 10) << "glyph " << Cell;
            EXPECT_EQ(RimInk, 0) << "glyph " << Cell;
        }
    }
    TBitmap Unknown(3, 3);
    EXPECT_FALSE(LoadFromResourceName(Unknown, "TRACKS"));
    EXPECT_TRUE(Unknown.Empty());

    // A contact sheet of every member image for a person to look at, then
    // the images the parse derives: the combo strip and its mirror, the
    // button's mask, the combo arrow and the tool-bar background.
    for (const auto& [Name, Body] : Members)
        if (Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".bmp") == 0) Sheet.push_back(BmpOf(Body));
    for (const TBitmap* Derived :
         {Skin->combox ? &Skin->combox->Map : nullptr, Skin->Comboxborder ? &Skin->Comboxborder->Map : nullptr,
          Skin->combox ? &Skin->combox->MaskMap : nullptr,
          Skin->comboxarrow ? &Skin->comboxarrow->Map : nullptr, Skin->Toolbar ? &Skin->Toolbar->Map : nullptr})
        if (Derived && !Derived->Empty()) Sheet.push_back(*Derived);
    const fs::path SheetFile = vpltest::ArtifactDir() / "contact-sheet.bmp";
    SaveContactSheet(Sheet, SheetFile);
    EXPECT_TRUE(fs::file_size(SheetFile) > 0);
    std::cout << "contact sheet: " << SheetFile.string() << "\n";
    fs::remove_all(Base);
}

// The geometry check itself finds the faults it is there for: each edit of
// our skin's INI or members must be reported.
TEST(OwnSkin, GeometryCheckFindsFaults) {
    const auto Members = ArchiveMembers(OwnSkinArchive());
    ASSERT_FALSE(Members.empty());
    const std::string Ini = Members.at("slate.ini");
    ASSERT_TRUE(SkinGeometryFaults(Ini, Members).empty());

    auto Replace = [](std::string S, const std::string& From, const std::string& To) {
        const size_t At = S.find(From);
        EXPECT_NE(At, std::string::npos) << From;
        if (At != std::string::npos) S.replace(At, From.size(), To);
        return S;
    };
    struct TCase {
        const char* What;
        std::string Ini;
        const char* DropMember;  // or null
        const char* Expect;      // part of a reported fault
    };
    const TCase Cases[] = {
        {"frames that do not divide the image", Replace(Ini, "TopFrame=2", "TopFrame=7"), nullptr,
         "Personality/Top: 60 does not divide by 7"},
        {"margins wider than a frame", Replace(Ini, "[SunkEdge]\r\nImage=Slate_Edit.bmp\r\nLeftWidth=3",
                                               "[SunkEdge]\r\nImage=Slate_Edit.bmp\r\nLeftWidth=18"),
         nullptr, "SunkEdge/Image: margins 18"},
        {"a missing member", Ini, "slate_scrollarrows.bmp", "Scrollbar/Image: no member"},
        {"a missing image key", Replace(Ini, "menuBar=", "menuBarX="), nullptr, "Personality/menuBar: no image"},
        {"a missing colour", Replace(Ini, "Hilight=59", "Hilite=59"), nullptr, "Colours/Hilight"},
        {"a missing caption button", Replace(Ini, "Action=0", "Action=5"), nullptr, "action 0"},
        {"a groove of the skin's own", Ini + "[Track]\r\nImage=Slate_Top.bmp\r\n", nullptr, "grooves"},
        {"a member that is no BMP", Ini, "!slate_tab.bmp", "Tabs/Image: Slate_Tab.bmp unreadable"},
    };
    for (const TCase& C : Cases) {
        auto M = Members;
        if (C.DropMember && C.DropMember[0] == '!')
            M[C.DropMember + 1] = "not a picture";
        else if (C.DropMember)
            M.erase(C.DropMember);
        const auto Faults = SkinGeometryFaults(C.Ini, M);
        bool Found = false;
        for (const std::string& F : Faults) Found = Found || F.find(C.Expect) != std::string::npos;
        EXPECT_TRUE(Found) << C.What << ": expected a fault containing \"" << C.Expect << "\"";
    }
}

// The check of the parsed skin finds the faults it is there for: each
// damage to a freshly loaded skin must be reported.
TEST(OwnSkin, ParsedCheckFindsFaults) {
    const auto Members = ArchiveMembers(OwnSkinArchive());
    ASSERT_TRUE(Members.count("slate.ini"));
    const std::string Ini = Members.at("slate.ini");
    ASSERT_TRUE(ParsedSkinFaults(*LoadOwnSkin(), Ini).empty());

    auto ActionButton = [](TSkinData& S, int Action) -> TDataSkinSysButton& {
        for (auto& B : S.SysBtn)
            if (B->Action == Action) return *B;
        throw std::runtime_error("no caption button of action " + std::to_string(Action));
    };
    struct TCase {
        const char* What;
        std::function<void(TSkinData&)> Damage;
        const char* Expect;  // part of a reported fault
    };
    const TCase Cases[] = {
        {"an unfinished parse", [](TSkinData& S) { S.Empty = true; }, "did not finish"},
        {"a derived object missing", [](TSkinData& S) { S.Toolbar.reset(); }, "Toolbar: missing"},
        {"a groove missing", [](TSkinData& S) { S.TrackBarVert.reset(); }, "TrackBarVert: missing"},
        {"an image missing", [](TSkinData& S) { S.SArrow->Map = TBitmap(); }, "SArrow: no image"},
        {"a wrong frame count", [](TSkinData& S) { S.HBar->frame = 5; }, "HBar: 5 frames, not 4"},
        {"frames that do not divide", [](TSkinData& S) { S.Button->checkframe = 7; }, "does not divide by 7"},
        {"margins wider than a frame", [](TSkinData& S) { S.Header->r.left = 1000; }, "Header: margins 1000"},
        {"a negative margin", [](TSkinData& S) { S.MenuItem->r.bottom = -1; }, "MenuItem: margins"},
        {"groove margins along it", [](TSkinData& S) { S.TrackBar->r.right = 14; }, "TrackBar: margins"},
        {"a title back too narrow", [](TSkinData& S) { S.Title->backright = 5000; }, "Title: margins"},
        {"a mask missing", [](TSkinData& S) { S.VSpin->MaskMap = TBitmap(); }, "VSpin glyphs: no image"},
        {"a caption button without picture", [&](TSkinData& S) { ActionButton(S, 1).Map = TBitmap(); },
         "action 1: no image"},
        {"a caption button gone", [&](TSkinData& S) { ActionButton(S, 2).Action = 5; },
         "no caption button of action 2"},
        {"a child button gone", [&](TSkinData& S) { ActionButton(S, 8).Action = 6; },
         "no caption button of action 8"},
        {"a colour not given", [](TSkinData& S) { S.hasColors[16] = false; }, "colour 16 not given"},
        {"an unread colour given", [](TSkinData& S) { S.hasColors[17] = true; }, "colour 17 given"},
    };
    for (const TCase& C : Cases) {
        const std::unique_ptr<TSkinData> Skin = LoadOwnSkin();
        C.Damage(*Skin);
        const auto Faults = ParsedSkinFaults(*Skin, Ini);
        bool Found = false;
        for (const std::string& F : Faults) Found = Found || F.find(C.Expect) != std::string::npos;
        EXPECT_TRUE(Found) << C.What << ": expected a fault containing \"" << C.Expect << "\"";
    }
}

}  // namespace
}  // namespace velmo
