// One page carrying an annotation of every builder of the public class,
// saved and read back by the tools: qpdf checks the file and lists each
// annotation's entries, pdfinfo finds the web link and the link's script,
// pdftoppm and mutool draw it without complaint, our render agrees with
// theirs, and a stamp stripped of its appearance still draws its picture in
// its colour inside its rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "api/VelmoPDFImpl.h"
#include "document/Document.h"
#include "document/PageTree.h"
#include "document/StampHook.h"
#include "tests/api/ApiTestHelpers.h"
#include "tests/api/AttachmentChecks.h"
#include "tests/support/MiniJson.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EngineServices.h"

namespace fs = std::filesystem;

namespace annotation_pages_oracle {

using attachment_checks::Json;

using vpltest::Wide;

// A BMP file of W x H pixels, 24 bits per pixel, in four coloured quarters.
std::string QuarterBMP(int W, int H) {
    const int Row = (W * 3 + 3) / 4 * 4;
    std::string B = "BM";
    auto U32 = [&B](uint32_t V) {
        for (int I = 0; I < 4; ++I) B += char(V >> (8 * I));
    };
    auto U16 = [&B](uint16_t V) {
        B += char(V);
        B += char(V >> 8);
    };
    U32(uint32_t(54 + Row * H));
    U16(0);
    U16(0);
    U32(54);
    U32(40);
    U32(uint32_t(W));
    U32(uint32_t(H));
    U16(1);
    U16(24);
    U32(0);
    U32(uint32_t(Row * H));
    U32(2835);
    U32(2835);
    U32(0);
    U32(0);
    for (int Y = 0; Y < H; ++Y) {
        std::string Line;
        for (int X = 0; X < W; ++X) {
            const bool Right = X >= W / 2, Top = Y >= H / 2;
            // Blue, green, red bytes.
            const unsigned char Px[4][3] = {{0, 0, 200}, {0, 160, 0}, {200, 0, 0}, {0, 200, 200}};
            const unsigned char* P = Px[(Top ? 2 : 0) + (Right ? 1 : 0)];
            Line.append(reinterpret_cast<const char*>(P), 3);
        }
        Line.resize(size_t(Row), '\0');
        B += Line;
    }
    return B;
}

// qpdf's JSON of a file: the objects by "n g R" and the pages' objects.
struct TQpdfFile {
    Json root;
    const Json* objects = nullptr;
    std::vector<std::string> pages;  // "n g R" of each page

    // The value of object Ref ("n g R"); nil when it does not exist.
    const Json* Object(const std::string& Ref) const {
        const Json* O = objects ? objects->Get("obj:" + Ref) : nullptr;
        if (!O) return nullptr;
        if (const Json* V = O->Get("value")) return V;
        return O;  // a stream: {"stream": {"dict": ...}}
    }
    // A value with references followed (at most a few steps).
    const Json* Resolve(const Json* V) const {
        for (int Step = 0; V && Step < 8; ++Step) {
            if (V->kind != Json::String || V->text.size() < 5 || !V->text.ends_with(" R")) return V;
            V = Object(V->text);
        }
        return V;
    }
    // The dictionary of a value: a stream's dictionary for a stream.
    const Json* Dict(const Json* V) const {
        V = Resolve(V);
        if (!V || V->kind != Json::Object) return nullptr;
        if (const Json* S = V->Get("stream"))
            if (const Json* D = S->Get("dict")) return D;
        return V;
    }
    // The entry at a path of keys ("A/F/UF") of dictionary D; references
    // along the way are followed, the last value is left as it is.
    const Json* At(const Json* D, const std::string& Path) const {
        size_t From = 0;
        while (D) {
            const size_t Slash = Path.find('/', From);
            const std::string Key = "/" + Path.substr(From, Slash - From);
            const Json* Dd = Dict(D);
            const Json* V = Dd ? Dd->Get(Key) : nullptr;
            if (Slash == std::string::npos) return V;
            D = V;
            From = Slash + 1;
        }
        return nullptr;
    }
};

// A value in one line: names, strings and references as qpdf writes them,
// numbers in their shortest form, arrays in brackets.
std::string Show(const Json* V) {
    if (!V) return "(none)";
    switch (V->kind) {
        case Json::Null:
            return "null";
        case Json::Bool:
            return "bool";
        case Json::Number: {
            char B[40];
            std::snprintf(B, sizeof B, "%g", std::round(V->number * 10000) / 10000);
            return B;
        }
        case Json::String:
            return V->text;
        case Json::Array: {
            std::string S = "[";
            for (const Json& I : V->items) S += (S.size() > 1 ? " " : "") + Show(&I);
            return S + "]";
        }
        case Json::Object:
            return "<<dict>>";
    }
    return "?";
}

bool ReadQpdfJson(const fs::path& File, TQpdfFile& Q, std::string& Error) {
    const vpltest::CommandResult R = vpltest::RunCommand({"qpdf", "--json", File.string()}, 60);
    if (R.exitCode != 0) {
        Error = "qpdf --json failed: " + R.err;
        return false;
    }
    if (!vpltest::ParseJson(R.out, Q.root)) {
        Error = "qpdf's JSON does not parse";
        return false;
    }
    if (const Json* List = Q.root.Get("qpdf");
        List && List->kind == Json::Array && List->items.size() >= 2)
        Q.objects = &List->items[1];
    if (const Json* Pages = Q.root.Get("pages"))
        for (const Json& P : Pages->items) Q.pages.push_back(P.Text("object"));
    if (!Q.objects || Q.pages.empty()) {
        Error = "qpdf's JSON lists no objects or pages";
        return false;
    }
    return true;
}

// What one annotation of the page must hold: entries by path and their
// values as Show prints them ("(none)" for an entry that must be missing);
// whether its normal appearance must be a stream.
struct TExpected {
    std::string what;
    std::vector<std::pair<std::string, std::string>> entries;
    bool appearance = false;
};

// Rectangles as the builders write them: links, attachments and stamps
// keep the top edge first, the others are normalised.
std::string TopFirst(double X, double Top, double W, double H) {
    std::ostringstream S;
    S << "[" << X << " " << Top << " " << X + W << " " << Top - H << "]";
    return S.str();
}
std::string Normal(double X, double Top, double W, double H) {
    std::ostringstream S;
    S << "[" << X << " " << Top - H << " " << X + W << " " << Top << "]";
    return S.str();
}

// The page: what it was built with, and what each annotation must hold.
struct TAnnotPage {
    std::vector<TExpected> annots;
    size_t stampApart = 0;  // index of the stamp placed apart from the others
    std::string stampApartName;
    double stampApartRect[4] = {};  // left, bottom, right, top
};

const char* const kWebLink = "https://example.org/annotations/index.html";
const char* const kScript = "app.alert('annotation page');";

// Builds the page into Lib (a new document, points, origin bottom left).
void BuildPage(velmo::TVelmoPDFImpl& Lib, const fs::path& Dir, TAnnotPage& Page) {
    ASSERT_GT(Lib.NewDocument(), 0);
    ASSERT_EQ(Lib.SetPageDimensions(612, 792), 1);
    std::vector<TExpected>& E = Page.annots;
    auto Add = [&E](TExpected X) { E.push_back(std::move(X)); };

    // Links along the top, each 66 x 16, the odd ones with a border.
    const double LT = 780, LW = 66, LH = 16;
    double X = 10;
    auto Link = [&](const std::string& What, int32_t Border,
                    std::vector<std::pair<std::string, std::string>> More) {
        TExpected L{What,
                    {{"Subtype", "/Link"},
                     {"Rect", TopFirst(X, LT, LW, LH)},
                     {"Border", "[0 0 " + std::to_string(Border) + "]"},
                     {"F", "(none)"}}};
        for (auto& M : More) L.entries.push_back(std::move(M));
        Add(std::move(L));
        X += LW + 8;
    };
    ASSERT_EQ(Lib.AddLinkToPage(X, LT, LW, LH, 1, 500, 1), 1);
    Link("page link", 1, {{"A/S", "/GoTo"}, {"A/D", "[PAGE /XYZ 0 500 0]"}});
    const int32_t Dest = Lib.NewDestination(1, 0, 2, 0, 0, 0, 0);
    ASSERT_NE(Dest, 0);
    ASSERT_EQ(Lib.AddLinkToDestination(X, LT, LW, LH, Dest, 0), 1);
    Link("destination link", 0, {{"Dest", "[PAGE /Fit]"}, {"A", "(none)"}});
    ASSERT_EQ(Lib.AddLinkToWeb(X, LT, LW, LH, velmo::UTF8ToWide(kWebLink), 1), 1);
    Link("web link", 1, {{"A/S", "/URI"}, {"A/URI", std::string("u:") + kWebLink}});
    ASSERT_EQ(Lib.AddLinkToJavaScript(X, LT, LW, LH, velmo::UTF8ToWide(kScript), 0), 1);
    Link("script link", 0, {{"A/S", "/JavaScript"}});
    ASSERT_EQ(Lib.AddLinkToFile(X, LT, LW, LH, u"other.pdf", 3, 400, 1, 1), 1);
    Link("file link to a page", 1,
         {{"A/S", "/GoToR"},
          {"A/F/UF", "u:other.pdf"},
          {"A/F/F", "u:other.pdf"},
          {"A/NewWindow", "bool"},
          {"A/D", "[2 /XYZ 0 400 0]"}});
    ASSERT_EQ(Lib.AddLinkToFileDest(X, LT, LW, LH, u"other.pdf", u"chapter 2", 0, 0, 0), 1);
    Link("file link to a named destination", 0,
         {{"A/S", "/GoToR"}, {"A/F/UF", "u:other.pdf"}, {"A/D", "u:chapter 2"}});
    ASSERT_EQ(Lib.AddLinkToFileEx(X, LT, LW, LH, u"other.pdf", 2, 0, 0, 150, 1, 10, 20, 30, 40), 1);
    Link("file link to a view", 0,
         {{"A/S", "/GoToR"}, {"A/F/UF", "u:other.pdf"}, {"A/D", "[1 /XYZ 10 20 1.5]"}});
    ASSERT_EQ(Lib.AddLinkToLocalFile(X, LT, LW, LH, u"notes.txt", 2), 1);
    Link("local file link", 0, {{"A/S", "/Launch"}, {"A/F/UF", "u:notes.txt"}});

    // Attachments of one embedded file, icons 0, 1, 4 and 6.
    vpltest::WriteFile(Dir / "attached.txt", "attached text\n");
    const int32_t File = Lib.AddEmbeddedFile(Wide(Dir / "attached.txt"), u"text/plain");
    ASSERT_NE(File, 0);
    struct TIcon {
        int32_t Icon;
        const char* Name;
        const char* CA;
        bool Appearance;
    };
    X = 10;
    for (const TIcon& I :
         {TIcon{0, "(none)", "1", false}, TIcon{1, "(none)", "(none)", true},
          TIcon{4, "/Paperclip", "0.75", false}, TIcon{6, "(none)", "(none)", true}}) {
        ASSERT_EQ(Lib.AddLinkToEmbeddedFile(X, 740, 20, 20, File, u"Attached", u"A text file",
                                            I.Icon, 25 * (I.Icon != 0)),
                  1);
        Add({"attachment icon " + std::to_string(I.Icon),
             {{"Subtype", "/FileAttachment"},
              {"Rect", TopFirst(X, 740, 20, 20)},
              {"FS/EF/F", "REF"},
              {"T", "u:Attached"},
              {"Contents", "u:A text file"},
              {"Name", I.Name},
              {"CA", I.CA}},
             I.Appearance});
        X += 40;
    }

    // A note with its open pop-up.
    ASSERT_EQ(Lib.AddNoteAnnotation(200, 740, 104, 250, 745, 150, 50, u"Reviewer",
                                    u"A note on the page", 1, 0.8, 0, 1),
              1);
    Add({"note",
         {{"Subtype", "/Text"},
          {"Name", "/Key"},
          {"Rect", Normal(200, 740, 26, 16)},
          {"C", "[1 0.8 0]"},
          {"T", "u:Reviewer"},
          {"Contents", "u:A note on the page"},
          {"F", "28"},
          {"Subj", "u:Sticky Note"},
          {"Popup", "REF"}},
         true});
    Add({"pop-up",
         {{"Subtype", "/Popup"},
          {"Parent", "REF"},
          {"Rect", Normal(250, 745, 150, 50)},
          {"F", "25"},
          {"Open", "bool"}},
         false});

    // The 14 standard stamps, four to a row; the last row leaves room for
    // the image stamp.
    for (int32_t S = 0; S < 14; ++S) {
        const double SX = 10 + (S % 4) * 140, ST = 670 - (S / 4) * 45;
        const double R = S % 3 == 0, G = S % 3 == 1, B = S % 3 == 2;
        ASSERT_EQ(
            Lib.AddStampAnnotation(SX, ST, 120, 1, S, u"Stamp", u"Stamp contents", R, G, B, 0), 1);
        std::ostringstream C;
        C << "[" << R << " " << G << " " << B << "]";
        const std::string Name(velmo::kStandardStampNames[size_t(S)]);
        Add({"stamp " + Name,
             {{"Subtype", "/Stamp"},
              {"Name", "/" + Name},
              {"Rect", TopFirst(SX, ST, 120, 33)},
              {"C", C.str()},
              {"F", "4"}},
             true});
    }
    vpltest::WriteFile(Dir / "picture.bmp", QuarterBMP(16, 8));
    ASSERT_EQ(Lib.AddStampAnnotationFromImage(290, 535, 80, 40, Wide(Dir / "picture.bmp"), u"Image",
                                              u"An image stamp", 0, 0, 1, 0),
              1);
    Add({"image stamp",
         {{"Subtype", "/Stamp"},
          {"Name", "/Draft"},
          {"Rect", TopFirst(290, 535, 80, 40)},
          {"F", "4"},
          {"AP/N/Resources/XObject/F", "REF"}},
         true});

    // The four text markups over a line of text.
    ASSERT_GT(Lib.AddStandardFont(0), 0);
    ASSERT_EQ(Lib.SetTextSize(12), 1);
    const char* Markups[] = {"/Highlight", "/Underline", "/Squiggly", "/StrikeOut"};
    for (int32_t M = 1; M <= 4; ++M) {
        const double MX = 10 + (M - 1) * 140;
        Lib.DrawText(MX + 4, 470, u"Marked text");
        ASSERT_EQ(Lib.AddTextMarkupAnnotation(M, MX, 482, 120, 16), 1);
        std::ostringstream Quad;
        Quad << "[" << MX << " 482 " << MX + 120 << " 482 " << MX << " 466 " << MX + 120 << " 466]";
        Add({std::string("markup ") + Markups[M - 1],
             {{"Subtype", Markups[M - 1]},
              {"Rect", Normal(MX, 482, 120, 16)},
              {"QuadPoints", Quad.str()},
              {"C", "[1 1 0.22]"},
              {"CA", "0.8"}},
             false});
    }

    // Free text at 0 and 90 degrees, plain and with a transparency.
    struct TFree {
        double X;
        int32_t Angle;
        bool Ex;
    };
    for (const TFree& F :
         {TFree{10, 0, false}, TFree{150, 90, false}, TFree{290, 0, true}, TFree{430, 90, true}}) {
        const std::u16string Text = u"Free text box at an angle";
        if (F.Ex)
            ASSERT_EQ(Lib.AddFreeTextAnnotationEx(F.X, 440, 120, 60, Text, F.Angle, 2, 40), 1);
        else
            ASSERT_EQ(Lib.AddFreeTextAnnotation(F.X, 440, 120, 60, Text, F.Angle, 2), 1);
        Add({"free text at " + std::to_string(F.Angle) + (F.Ex ? " with transparency" : ""),
             {{"Subtype", "/FreeText"},
              {"Rect", Normal(F.X, 440, 120, 60)},
              {"Rotate", std::to_string(F.Angle)},
              {"F", "4"},
              {"Q", "0"},
              {"Contents", "u:Free text box at an angle"},
              {"CA", F.Ex ? "0.6" : "(none)"}},
             true});
    }

    // A stamp apart from everything else: its appearance is taken away below.
    ASSERT_EQ(Lib.AddStampAnnotation(430, 80, 120, 1, 6, u"", u"", 1, 0, 0, 0), 1);
    Page.stampApart = E.size();
    Page.stampApartName = "Confidential";
    Page.stampApartRect[0] = 430;
    Page.stampApartRect[1] = 47;
    Page.stampApartRect[2] = 550;
    Page.stampApartRect[3] = 80;
    Add({"stamp apart",
         {{"Subtype", "/Stamp"}, {"Name", "/Confidential"}, {"Rect", TopFirst(430, 80, 120, 33)}},
         true});

    // Embedded media: an SVG drawing, a Flash movie and a U3D model.
    vpltest::WriteFile(Dir / "drawing.svg",
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                       "<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>\n");
    std::string Swf = "FWS";
    Swf += char(6);
    Swf += std::string("\x15\0\0\0\x08\0\x0A\0\x0A\0\x0C\x01\0\x40\0\0\0", 17);
    vpltest::WriteFile(Dir / "movie.swf", Swf);
    std::string U3d = std::string("U3D\0", 4);
    for (int I = 0; I < 60; ++I) U3d += char(I * 13);
    vpltest::WriteFile(Dir / "model.u3d", U3d);
    ASSERT_EQ(Lib.AddSVGAnnotationFromFile(10, 360, 100, 60, Wide(Dir / "drawing.svg"), 0), 1);
    Add({"SVG",
         {{"Subtype", "/SVG"},
          {"Rect", Normal(10, 360, 100, 60)},
          {"T", "u:drawing.svg"},
          {"TU", "u:drawing.svg"},
          {"StartResource", "u:drawing.svg"},
          {"F", "4"},
          {"FT", "/Btn"},
          {"Ff", "65536"}},
         false});
    ASSERT_EQ(Lib.AddSWFAnnotationFromFile(150, 360, 100, 60, Wide(Dir / "movie.swf"), u"Movie", 2),
              1);
    Add({"SWF",
         {{"Subtype", "/Screen"},
          {"Rect", Normal(150, 360, 100, 60)},
          {"T", "u:Movie"},
          {"F", "4"},
          {"A/S", "/Rendition"},
          {"A/R/C/CT", "u:application/x-shockwave-flash"},
          {"A/R/C/D/EF/F", "REF"},
          {"AA/D", "REF"}},
         false});
    ASSERT_EQ(Lib.AddU3DAnnotationFromFile(290, 360, 100, 60, Wide(Dir / "model.u3d"), 3), 1);
    Add({"U3D",
         {{"Subtype", "/3D"},
          {"Rect", Normal(290, 360, 100, 60)},
          {"F", "4"},
          {"3DD/Subtype", "/U3D"},
          {"3DI", "bool"},
          {"3DA/A", "/PO"}},
         true});
}

// The colour the picture of stamp Name is drawn in: its last rg.
bool StampColour(const std::string& Name, int& R, int& G, int& B) {
    const velmo::TPDFEngineServices* Services = vpltest::EngineServices();
    if (!Services->StampAppearance) return false;
    const std::string C = Services->StampAppearance(Name);
    const size_t At = C.rfind(" rg");
    if (At == std::string::npos) return false;
    std::istringstream In(C.substr(0, At));
    std::vector<std::string> Tokens;
    for (std::string T; In >> T;) Tokens.push_back(T);
    if (Tokens.size() < 3) return false;
    double Rd = 0, Gd = 0, Bd = 0;
    if (std::sscanf(
            (Tokens[Tokens.size() - 3] + " " + Tokens[Tokens.size() - 2] + " " + Tokens.back())
                .c_str(),
            "%lf %lf %lf", &Rd, &Gd, &Bd) != 3)
        return false;
    R = int(std::lround(Rd * 255));
    G = int(std::lround(Gd * 255));
    B = int(std::lround(Bd * 255));
    return true;
}

}  // namespace annotation_pages_oracle

TEST(oracle, annotation_pages) {
    using namespace annotation_pages_oracle;
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdfinfo");
    VPL_REQUIRE_TOOL("pdftoppm");
    VPL_REQUIRE_TOOL("mutool");
    vpltest::TempDir Dir;
    const fs::path File = Dir / "annotations.pdf";
    TAnnotPage Page;
    {
        velmo::TVelmoPDFImpl Lib;
        BuildPage(Lib, Dir.path(), Page);
        if (HasFatalFailure()) return;
        ASSERT_EQ(Lib.SaveToFile(Wide(File)), 1);
    }

    // The file is sound.
    const vpltest::CommandResult Check =
        vpltest::RunCommand({"qpdf", "--check", File.string()}, 60);
    EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;
    EXPECT_EQ(Check.err, "");

    // Each annotation's entries as its builder writes them, in order.
    TQpdfFile Q;
    std::string Error;
    ASSERT_TRUE(ReadQpdfJson(File, Q, Error)) << Error;
    const Json* PageDict = Q.Dict(Q.Object(Q.pages[0]));
    ASSERT_NE(PageDict, nullptr);
    const Json* Annots = Q.Resolve(PageDict->Get("/Annots"));
    ASSERT_NE(Annots, nullptr);
    ASSERT_EQ(Annots->kind, Json::Array);
    ASSERT_EQ(Annots->items.size(), Page.annots.size());
    for (size_t I = 0; I < Page.annots.size(); ++I) {
        const TExpected& X = Page.annots[I];
        SCOPED_TRACE(X.what);
        const Json* A = Q.Dict(&Annots->items[I]);
        ASSERT_NE(A, nullptr);
        EXPECT_EQ(Show(A->Get("/Type")), "/Annot");
        for (const auto& [Path, Want] : X.entries) {
            const Json* V = Q.At(A, Path);
            if (Want == "REF") {
                ASSERT_NE(V, nullptr) << Path;
                EXPECT_TRUE(V->kind == Json::String && V->text.ends_with(" R") &&
                            Q.Resolve(V) != nullptr)
                    << Path << " = " << Show(V);
                continue;
            }
            std::string Expect = Want;
            if (const size_t P = Expect.find("PAGE"); P != std::string::npos)
                Expect.replace(P, 4, Q.pages[0]);
            EXPECT_EQ(Show(V), Expect) << Path;
        }
        const Json* N = Q.Resolve(Q.At(A, "AP/N"));
        EXPECT_EQ(N && N->Get("stream") != nullptr, X.appearance) << "normal appearance";
    }

    // pdfinfo finds the web link and the link's script.
    const vpltest::CommandResult Urls = vpltest::RunCommand({"pdfinfo", "-url", File.string()}, 60);
    EXPECT_EQ(Urls.exitCode, 0) << Urls.err;
    EXPECT_NE(Urls.out.find(kWebLink), std::string::npos) << Urls.out;
    const vpltest::CommandResult Js = vpltest::RunCommand({"pdfinfo", "-js", File.string()}, 60);
    EXPECT_EQ(Js.exitCode, 0) << Js.err;
    const size_t Activated = Js.out.find("Link Annotation Activated");
    EXPECT_NE(Activated, std::string::npos) << Js.out;
    if (Activated != std::string::npos) {
        EXPECT_NE(Js.out.find(kScript, Activated), std::string::npos) << Js.out;
    }

    // Both peers draw it without complaint. mutool makes appearances for
    // annotations that have none and says it cannot for the embedded media
    // (an SVG drawing and a Flash screen carry none by design); those two
    // lines are its own limits, not faults of the file.
    const vpltest::CommandResult Poppler = vpltest::RunCommand(
        {"pdftoppm", "-r", "36", "-png", File.string(), (Dir / "pp").string()}, 60);
    EXPECT_EQ(Poppler.exitCode, 0) << Poppler.err;
    EXPECT_EQ(Poppler.err.find("Syntax Error"), std::string::npos) << Poppler.err;
    const vpltest::CommandResult Mu = vpltest::RunCommand(
        {"mutool", "draw", "-r", "36", "-o", (Dir / "mu.png").string(), File.string()}, 60);
    EXPECT_EQ(Mu.exitCode, 0) << Mu.err;
    std::string MuErrors;
    std::istringstream Lines(Mu.out + Mu.err);
    for (std::string Line; std::getline(Lines, Line);)
        if (Line.find("error:") != std::string::npos &&
            Line.find("cannot create appearance stream for SVG annotations") == std::string::npos &&
            Line.find("cannot create appearance stream for Screen annotations") ==
                std::string::npos)
            MuErrors += Line + "\n";
    EXPECT_EQ(MuErrors, "");

    // Our render agrees with theirs. Neither peer draws the embedded
    // media (nor do we): the SVG drawing and the Flash screen carry no
    // appearance, the model's is empty.
    vpltest::TRenderCache Cache;
    vpltest::ExpectPageAgreesWithPeers(Cache, File, 72, "annotation_pages");

    // A stamp whose appearance is taken away draws its standard picture in
    // its colour, inside its rectangle and nowhere around it.
    int R = 0, G = 0, B = 0;
    ASSERT_TRUE(StampColour(Page.stampApartName, R, G, B));
    velmo::TVelmoPDFImpl Lib;
    ASSERT_GT(Lib.LoadFromFile(Wide(File), u""), 0);
    ASSERT_EQ(Lib.SelectPage(1), 1);
    auto* List = velmo::ObjAs<velmo::TPDFArray>(
        Lib.FSelDoc->PageTree()->ThisPage()->FindValueByKeyName("Annots", true));
    ASSERT_NE(List, nullptr);
    auto* Ref = velmo::ObjAs<velmo::TPDFIndRef>(List->GetItem(int32_t(Page.stampApart)));
    auto* Stamp = Ref ? velmo::ObjAs<velmo::TPDFDictionary>(Ref->Obj()) : nullptr;
    ASSERT_NE(Stamp, nullptr);
    ASSERT_NE(Stamp->FindValueByKeyName("AP", false), nullptr);
    Stamp->DeleteEntryByKeyName("AP");
    ASSERT_EQ(Stamp->FindValueByKeyName("AP", false), nullptr);
    constexpr int kDpi = 144;
    vpltest::TRgbRaster Ours;
    ASSERT_TRUE(vpltest::RenderLoadedPageToPng(*Lib.FSelDoc, 1, kDpi, Ours, Error)) << Error;
    EXPECT_EQ(Error, "");
    const double S = kDpi / 72.0;
    const double* Rect = Page.stampApartRect;
    auto PixelX = [&](double X) { return int(std::lround(X * S)); };
    auto PixelY = [&](double Y) { return int(std::lround((792 - Y) * S)); };
    const int X0 = PixelX(Rect[0]), X1 = PixelX(Rect[2]), Y0 = PixelY(Rect[3]),
              Y1 = PixelY(Rect[1]);
    ASSERT_LE(PixelX(Rect[2] + 20), Ours.width);
    ASSERT_LE(PixelY(Rect[1] - 20), Ours.height);
    int InColour = 0, Stray = 0;
    for (int Y = PixelY(Rect[3] + 20); Y < PixelY(Rect[1] - 20); ++Y)
        for (int X = PixelX(Rect[0] - 20); X < PixelX(Rect[2] + 20); ++X) {
            const uint8_t* P = Ours.Pixel(X, Y);
            const bool Inside = X >= X0 - 1 && X <= X1 && Y >= Y0 - 1 && Y <= Y1;
            if (Inside) {
                InColour += std::abs(P[0] - R) + std::abs(P[1] - G) + std::abs(P[2] - B) <= 60;
            } else if (P[0] < 240 || P[1] < 240 || P[2] < 240) {
                ++Stray;
            }
        }
    // The picture's letters and frame cover a good part of the box.
    EXPECT_GT(InColour, (X1 - X0) * (Y1 - Y0) / 20)
        << "pixels of the stamp's colour " << R << " " << G << " " << B;
    EXPECT_EQ(Stray, 0) << "pixels drawn around the stamp";
}
