// Pages moved between documents through the public class, judged by the
// peers: merges of two corpus files, of two form files, of two files with
// outlines and of files whose pages inherit rotation and boxes; page copies
// and extractions with ranges given backwards, out of order and with
// duplicates; each again from sources that qpdf encrypted with RC4 and with
// AES-256. Every saved result passes qpdf's check with the expected page
// count, each of its pages has its source page's decoded content and draws
// like it in pdftoppm, the form lists the fields of the pages it holds, the
// expected NeedAppearances and the form fonts, and a link keeps pointing at
// its page when that page came along and points at nothing when it did not.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "platform/files/WideFile.h"
#include "tests/api/QpdfDocumentView.h"
#include "tests/document/PdfBuilder.h"
#include "tests/support/MiniJson.h"
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace mergecopy_oracle {

using vpltest::JsonValue;
using vpltest::QpdfFileView;
using vpltest::QpdfPageView;

constexpr int kDpi = 72;
constexpr char kUserPassword[] = "user";
constexpr char kOwnerPassword[] = "owner";

enum SourceId {
    kBlank = -1,
    k11,
    k20,
    kForm,
    kFields2,
    kOutlinesA,
    kOutlinesB,
    kRotated,
    kInheritedBox,
    kLinks,
    kSourceCount
};

struct SourceInfo {
    const char* name;
    const char* corpusFile;  // relative to the corpus folder; null: made below
    const char* password;    // the user password of the file as it is
};

const SourceInfo kSources[kSourceCount] = {
    {"11-pages", "qpdf/11-pages.pdf", ""},
    // Already encrypted (RC4, 128 bits) with a user password.
    {"20-pages", "qpdf/20-pages.pdf", "user"},
    {"form", "qpdf/form.pdf", ""},
    {"fields-two-pages", "qpdf/fields-two-pages.pdf", ""},
    {"outlines-with-actions", "qpdf/outlines-with-actions.pdf", ""},
    {"outlines-split", "qpdf/outlines-split-01-10.pdf", ""},
    // Every rotation, some inherited from an inner node of the page tree.
    {"rotated", "qpdf/rotated.pdf", ""},
    // Page 2 inherits its media box and resources.
    {"inherited-box", "qpdf/page-inherit-mediabox.pdf", ""},
    {"links", nullptr, ""},
};

// Three letter pages, each with its number and a black box at its own
// place. Page 1 links to page 3 by a destination and to page 2 by a GoTo
// action; page 2 links to page 1; page 3 to page 1 by an action. The
// outline's one item leads to page 3. Each link says in /Contents which
// page it leads to.
std::string LinksSource() {
    vpltest::PdfBuilder B;
    B.Obj(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R >>");
    B.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    const char* Annots[3] = {"[10 0 R 11 0 R]", "[12 0 R]", "[13 0 R]"};
    for (int P = 0; P < 3; ++P) {
        B.Obj(3 + P, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                         std::to_string(6 + P) +
                         " 0 R /Resources << /Font << /F1 9 0 R >> >> /Annots " + Annots[P] +
                         " >>");
    }
    for (int P = 0; P < 3; ++P)
        B.Stream(6 + P, "",
                 "BT /F1 36 Tf 72 700 Td (Page " + std::to_string(P + 1) + ") Tj ET 0 g " +
                     std::to_string(60 + 170 * P) + " 200 150 300 re f");
    B.Obj(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string Link = "/Type /Annot /Subtype /Link /Border [0 0 0] ";
    B.Obj(10, "<< " + Link + "/Rect [72 72 200 120] /Contents (3) /Dest [5 0 R /XYZ 0 792 0] >>");
    B.Obj(11, "<< " + Link +
                  "/Rect [300 72 400 120] /Contents (2) /A << /S /GoTo /D [4 0 R /Fit] >> >>");
    B.Obj(12, "<< " + Link + "/Rect [72 72 200 120] /Contents (1) /Dest [3 0 R /Fit] >>");
    B.Obj(13, "<< " + Link +
                  "/Rect [72 72 200 120] /Contents (1) /A << /S /GoTo /D [3 0 R /FitH 700] >> >>");
    B.Obj(20, "<< /Type /Outlines /First 21 0 R /Last 21 0 R /Count 1 >>");
    B.Obj(21, "<< /Title (Page three) /Parent 20 0 R /Dest [5 0 R /Fit] >>");
    B.StartXRef(B.Table("/Root 1 0 R"));
    return B.data;
}

enum class Encryption { Plain, RC4, AES256 };
const char* EncryptionName(Encryption E) {
    return E == Encryption::Plain ? "as stored" : E == Encryption::RC4 ? "RC4" : "AES-256";
}

// A source file in one encryption, with the password that opens it.
struct SourceFile {
    fs::path file;
    std::string password;
};

// What the peers say of a source as stored: its pages' content and
// renders, its form's fields by page.
struct SourceReference {
    QpdfFileView view;
    std::vector<vpltest::TRgbRaster> renders;  // by page, 0-based
    std::multimap<int, std::string> fields;    // page (1-based) -> full name
    std::set<std::string> formFonts;           // the form's /DR fonts
    bool hasForm = false;
};

// A binary PPM (P6, 8 bits) as pdftoppm writes it; false when it is not one.
// The pixels are read straight into the raster: a page is a large block,
// and every further copy of it costs the sanitizers' allocator fresh pages.
bool ReadPpm(const fs::path& File, vpltest::TRgbRaster& Out) {
    std::FILE* F = std::fopen(File.c_str(), "rb");
    if (!F) return false;
    char Head[64] = {};
    const size_t Got = std::fread(Head, 1, sizeof Head - 1, F);
    size_t At = 2;
    // The next number of the header, past blanks and comments.
    auto Next = [&](long& V) {
        while (At < Got) {
            if (Head[At] == '#')
                while (At < Got && Head[At] != '\n') ++At;
            else if (Head[At] == ' ' || Head[At] == '\n' || Head[At] == '\r' || Head[At] == '\t')
                ++At;
            else
                break;
        }
        V = 0;
        const size_t Start = At;
        while (At < Got && Head[At] >= '0' && Head[At] <= '9' && At - Start < 6)
            V = V * 10 + (Head[At++] - '0');
        return At > Start;
    };
    long W = 0, H = 0, Max = 0;
    bool Ok = Got > 2 && Head[0] == 'P' && Head[1] == '6' && Next(W) && Next(H) && Next(Max) &&
              Max == 255 && W > 0 && H > 0 && At < Got;
    if (Ok) {
        const size_t Bytes = size_t(W) * size_t(H) * 3;
        Out.width = int(W);
        Out.height = int(H);
        Out.rgb.resize(Bytes);
        // One blank ends the header.
        Ok = std::fseek(F, long(At + 1), SEEK_SET) == 0 &&
             std::fread(Out.rgb.data(), 1, Bytes, F) == Bytes;
        if (!Ok) Out = vpltest::TRgbRaster();
    }
    std::fclose(F);
    return Ok;
}

// pdftoppm's renders of every page of File, by page (0-based); a page it
// did not draw is empty.
std::vector<vpltest::TRgbRaster> RenderPages(const fs::path& File, const std::string& Password,
                                             int Pages, const fs::path& Dir) {
    std::vector<vpltest::TRgbRaster> Out(static_cast<size_t>(std::max(Pages, 0)));
    fs::create_directories(Dir);
    std::vector<std::string> Args = {"pdftoppm", "-r", std::to_string(kDpi)};
    if (!Password.empty()) {
        Args.push_back("-upw");
        Args.push_back(Password);
    }
    Args.push_back(File.string());
    Args.push_back((Dir / "p").string());
    vpltest::RunCommand(Args, 120);
    std::error_code Ec;
    for (const auto& E : fs::directory_iterator(Dir, Ec)) {
        const std::string Name = E.path().stem().string();
        const int Page = std::atoi(Name.c_str() + Name.rfind('-') + 1);
        if (Page < 1 || Page > Pages) continue;
        ReadPpm(E.path(), Out[static_cast<size_t>(Page - 1)]);
    }
    return Out;
}

// The form's fields listed by qpdf: full name by 1-based page.
std::multimap<int, std::string> FieldsByPage(const QpdfFileView& View) {
    std::multimap<int, std::string> Out;
    const JsonValue* Fields = View.acroform ? View.acroform->Get("fields") : nullptr;
    if (Fields && Fields->IsArray())
        for (const JsonValue& F : Fields->items) {
            const JsonValue* Page = F.Get("pageposfrom1");
            Out.emplace(Page && Page->IsNumber() ? int(Page->number) : 0, F.Text("fullname"));
        }
    return Out;
}

bool JsonTrue(const JsonValue* V) { return V && V->kind == JsonValue::Bool && V->number != 0; }

// The catalog's /AcroForm dictionary; nil when there is none.
const JsonValue* AcroFormDict(const QpdfFileView& View) {
    const JsonValue* Trailer = nullptr;
    if (const JsonValue* Q = View.answer.Get("qpdf"); Q && Q->IsArray() && Q->items.size() > 1)
        if (const JsonValue* T = Q->items[1].Get("trailer")) Trailer = T->Get("value");
    const JsonValue* Root = Trailer ? View.Resolve(Trailer->Get("/Root")) : nullptr;
    const JsonValue* Form = Root ? View.Resolve(Root->Get("/AcroForm")) : nullptr;
    return Form && Form->IsObject() ? Form : nullptr;
}

// The names in the form's /DR /Font dictionary.
std::set<std::string> FormFontNames(const QpdfFileView& View) {
    std::set<std::string> Out;
    const JsonValue* Form = AcroFormDict(View);
    const JsonValue* DR = Form ? View.Resolve(Form->Get("/DR")) : nullptr;
    const JsonValue* Fonts = DR && DR->IsObject() ? View.Resolve(DR->Get("/Font")) : nullptr;
    if (Fonts && Fonts->IsObject())
        for (const auto& [Key, V] : Fonts->members) Out.insert(Key);
    return Out;
}

// The destination array of a link: its /Dest or its GoTo action's /D.
const JsonValue* LinkDestination(const QpdfFileView& View, const JsonValue& Annot) {
    if (const JsonValue* D = View.Resolve(Annot.Get("/Dest"))) return D;
    if (const JsonValue* A = View.Resolve(Annot.Get("/A")); A && A->IsObject())
        return View.Resolve(A->Get("/D"));
    return nullptr;
}

// The link annotations of a page, by their /Contents text.
std::vector<std::pair<std::string, const JsonValue*>> PageLinks(const QpdfFileView& View,
                                                                int PageObject) {
    std::vector<std::pair<std::string, const JsonValue*>> Out;
    const JsonValue* Page = View.Value(PageObject);
    const JsonValue* Annots = Page ? View.Resolve(Page->Get("/Annots")) : nullptr;
    if (!Annots || !Annots->IsArray()) return Out;
    for (const JsonValue& A : Annots->items) {
        const JsonValue* Annot = View.Resolve(&A);
        if (!Annot || !Annot->IsObject() || Annot->Text("/Subtype") != "/Link") continue;
        std::string Text = Annot->Text("/Contents");
        if (Text.rfind("u:", 0) == 0) Text.erase(0, 2);
        Out.emplace_back(Text, Annot);
    }
    return Out;
}

// A page of a result: which source page it shows (kBlank: the blank page
// a new document starts with).
struct PageFrom {
    int source;
    int page;
};

enum class Op { Merge, CopyRanges, CopyRangesEx, ExtractPages, ExtractRanges };

struct Case {
    const char* name;
    Op op;
    int target;  // merge and copy: the selected document (kBlank: a new one)
    int source;  // the other document, or the one pages are extracted from
    std::u16string ranges;
    int start = 0, count = 0;  // ExtractPages
    std::vector<PageFrom> pages;  // the result, page by page; empty: see Expand
    std::optional<bool> needAppearances{};  // the result's form, when it must have one
};

std::vector<PageFrom> Range(int Source, std::initializer_list<int> Pages) {
    std::vector<PageFrom> Out;
    for (int P : Pages) Out.push_back({Source, P});
    return Out;
}
std::vector<PageFrom> AllOf(int Source, int Count) {
    std::vector<PageFrom> Out;
    for (int P = 1; P <= Count; ++P) Out.push_back({Source, P});
    return Out;
}
std::vector<PageFrom> Reversed(int Source, int Count) {
    std::vector<PageFrom> Out;
    for (int P = Count; P >= 1; --P) Out.push_back({Source, P});
    return Out;
}
std::vector<PageFrom> operator+(std::vector<PageFrom> A, const std::vector<PageFrom>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

class MergeCopyOracle {
public:
    explicit MergeCopyOracle(const fs::path& Dir) : FDir(Dir) {}

    // Writes the made sources and the encrypted copies, and reads the
    // peers' view of every source. False with a reason when a peer fails.
    bool Prepare(std::string& Why) {
        for (int S = 0; S < kSourceCount; ++S) {
            const SourceInfo& I = kSources[S];
            SourceFile Plain;
            if (I.corpusFile) {
                Plain.file = vpltest::CorpusDir() / I.corpusFile;
            } else {
                Plain.file = FDir / (std::string(I.name) + ".pdf");
                vpltest::WriteFile(Plain.file, LinksSource());
            }
            Plain.password = I.password;
            FFiles[S][0] = Plain;
            for (Encryption E : {Encryption::RC4, Encryption::AES256}) {
                SourceFile Enc;
                Enc.file = FDir / (std::string(I.name) + "-" +
                                   (E == Encryption::RC4 ? "rc4" : "aes") + ".pdf");
                Enc.password = kUserPassword;
                std::vector<std::string> Args = {"qpdf"};
                if (!Plain.password.empty()) Args.push_back("--password=" + Plain.password);
                if (E == Encryption::RC4) Args.push_back("--allow-weak-crypto");
                for (const char* A : {"--encrypt", kUserPassword, kOwnerPassword}) Args.push_back(A);
                if (E == Encryption::RC4) {
                    Args.push_back("128");
                    Args.push_back("--use-aes=n");
                } else {
                    Args.push_back("256");
                }
                Args.push_back("--");
                Args.push_back(Plain.file.string());
                Args.push_back(Enc.file.string());
                const vpltest::CommandResult R = vpltest::RunCommand(Args, 60);
                if (R.exitCode != 0) {
                    Why = "qpdf does not encrypt " + std::string(I.name) + ": " + vpltest::OneLine(R.err);
                    return false;
                }
                FFiles[S][E == Encryption::RC4 ? 1 : 2] = Enc;
            }
            SourceReference& Ref = FRefs[S];
            Ref.view = vpltest::ReadQpdfView(Plain.file, Plain.password, I.corpusFile != nullptr, true);
            if (!Ref.view.Ok()) {
                Why = std::string(I.name) + ": " + Ref.view.error;
                return false;
            }
            Ref.renders = RenderPages(Plain.file, Plain.password, int(Ref.view.pages.size()),
                                      FDir / (std::string("src-") + I.name));
            for (size_t P = 0; P < Ref.renders.size(); ++P)
                if (Ref.renders[P].Empty()) {
                    Why = "pdftoppm does not draw " + std::string(I.name) + " page " +
                          std::to_string(P + 1);
                    return false;
                }
            Ref.fields = FieldsByPage(Ref.view);
            Ref.formFonts = FormFontNames(Ref.view);
            Ref.hasForm = Ref.view.acroform && JsonTrue(Ref.view.acroform->Get("hasacroform"));
        }
        return true;
    }

    int PageCount(int Source) const { return int(FRefs[Source].view.pages.size()); }
    const SourceReference& Reference(int Source) const { return FRefs[Source]; }

    // Our side: the case's result, saved; empty with a failure when none.
    fs::path Make(const Case& C, Encryption E) {
        SCOPED_TRACE(std::string(C.name) + ", sources " + EncryptionName(E));
        const int Idx = E == Encryption::Plain ? 0 : E == Encryption::RC4 ? 1 : 2;
        const fs::path Result = FDir / ("result-" + std::to_string(FRuns++) + ".pdf");
        velmo::TVelmoPDF L;
        std::string Why;
        if (Produce(L, C, Idx, Result, Why)) return Result;
        ADD_FAILURE() << Why;
        return {};
    }

    // The peers' side; several results are checked at once.
    void Judge(const Case& C, Encryption E, const fs::path& Result) {
        SCOPED_TRACE(std::string(C.name) + ", sources " + EncryptionName(E));
        Check(C, Result);
    }

private:
    int32_t Load(velmo::TVelmoPDF& L, int Source, int Idx) {
        const SourceFile& F = FFiles[Source][Idx];
        std::u16string Password(F.password.begin(), F.password.end());
        if (L.LoadFromFile(velmo::FileSystemNameToWide(F.file.string()), Password) != 1) return 0;
        return L.SelectedDocument();
    }

    bool Produce(velmo::TVelmoPDF& L, const Case& C, int Idx, const fs::path& Result,
                 std::string& Why) {
        int32_t Target = 0, Other = 0;
        if (C.op == Op::Merge || C.op == Op::CopyRanges || C.op == Op::CopyRangesEx) {
            if (C.target == kBlank) {
                L.NewDocument();
                Target = L.SelectedDocument();
            } else if ((Target = Load(L, C.target, Idx)) == 0) {
                Why = "target not loaded";
                return false;
            }
        }
        if ((Other = Load(L, C.source, Idx)) == 0) {
            Why = "source not loaded";
            return false;
        }
        int32_t Done = 0;
        switch (C.op) {
            case Op::Merge:
                L.SelectDocument(Target);
                Done = L.MergeDocument(Other);
                break;
            case Op::CopyRanges:
                L.SelectDocument(Target);
                Done = L.CopyPageRanges(Other, C.ranges);
                break;
            case Op::CopyRangesEx:
                L.SelectDocument(Target);
                Done = L.CopyPageRangesEx(Other, C.ranges, 1);
                break;
            case Op::ExtractPages:
                Done = L.ExtractPages(C.start, C.count);
                break;
            case Op::ExtractRanges:
                Done = L.ExtractPageRanges(C.ranges);
                break;
        }
        if (Done != 1) {
            Why = "the operation returned " + std::to_string(Done) + ", code " +
                  std::to_string(L.LastErrorCode());
            return false;
        }
        if (L.SaveToFile(velmo::FileSystemNameToWide(Result.string())) != 1) {
            Why = "not saved";
            return false;
        }
        return true;
    }

    void Check(const Case& C, const fs::path& Result) {
        const std::vector<PageFrom>& Pages = C.pages;
        // A result saved from an encrypted target keeps the target's security.
        const vpltest::CommandResult Needs =
            vpltest::RunCommand({"qpdf", "--requires-password", Result.string()}, 60);
        const std::string Password = Needs.exitCode == 0 ? kUserPassword : "";
        const std::string PasswordArg = "--password=" + Password;

        const vpltest::CommandResult Checked =
            vpltest::RunCommand({"qpdf", PasswordArg, "--check", Result.string()}, 120);
        EXPECT_EQ(Checked.exitCode, 0) << "qpdf --check: " << Checked.out << Checked.err;
        const vpltest::CommandResult Count =
            vpltest::RunCommand({"qpdf", PasswordArg, "--show-npages", Result.string()}, 60);
        EXPECT_EQ(std::atoi(Count.out.c_str()), int(Pages.size())) << Count.err;

        const QpdfFileView View = vpltest::ReadQpdfView(Result, Password, false, true);
        ASSERT_TRUE(View.Ok()) << View.error;
        ASSERT_EQ(View.pages.size(), Pages.size());
        const std::vector<vpltest::TRgbRaster> Renders =
            RenderPages(Result, Password, int(Pages.size()), FDir / (Result.stem().string() + "-r"));

        std::multimap<int, std::string> ExpectedFields;
        // The first result page that shows each page of the link source.
        std::map<int, int> LinkTargets;
        for (size_t R = 0; R < Pages.size(); ++R)
            if (Pages[R].source == kLinks) LinkTargets.emplace(Pages[R].page, View.pages[R].object);

        for (size_t R = 0; R < Pages.size(); ++R) {
            const PageFrom& From = Pages[R];
            SCOPED_TRACE("result page " + std::to_string(R + 1));
            const QpdfPageView& Got = View.pages[R];
            EXPECT_TRUE(Got.undecoded.empty()) << Got.undecoded;
            vpltest::TRgbRaster Reference;
            if (From.source == kBlank) {
                EXPECT_EQ(Got.content, "");
                Reference = vpltest::TRgbRaster(std::max(Renders[R].width, 1),
                                                std::max(Renders[R].height, 1));
            } else {
                const SourceReference& Src = FRefs[From.source];
                SCOPED_TRACE(std::string("from ") + kSources[From.source].name + " page " +
                             std::to_string(From.page));
                EXPECT_EQ(Got.content, Src.view.pages[size_t(From.page - 1)].content);
                Reference = Src.renders[size_t(From.page - 1)];
                const auto [B, E] = Src.fields.equal_range(From.page);
                for (auto It = B; It != E; ++It) ExpectedFields.emplace(int(R + 1), It->second);
            }
            const vpltest::TRenderComparison Cmp = vpltest::CompareRenders(Reference, Renders[R]);
            EXPECT_TRUE(Cmp.similar) << vpltest::DescribeComparison(Cmp);
            if (From.source == kLinks) CheckLinks(View, Got.object, From.page, LinkTargets);
        }

        EXPECT_EQ(FieldsByPage(View), ExpectedFields);
        if (C.needAppearances) {
            ASSERT_TRUE(View.acroform && JsonTrue(View.acroform->Get("hasacroform")))
                << "the result has no form";
            EXPECT_EQ(JsonTrue(View.acroform->Get("needappearances")), *C.needAppearances);
            CheckFieldsListed(View);
            // The form fonts of every document whose pages came along.
            const std::set<std::string> Fonts = FormFontNames(View);
            for (const PageFrom& From : Pages)
                if (From.source != kBlank) {
                    for (const std::string& Name : FRefs[From.source].formFonts)
                        EXPECT_TRUE(Fonts.count(Name))
                            << "form font " << Name << " of " << kSources[From.source].name;
                }
        }
    }

    // Every link of a result page that shows Page of the link source leads
    // to the result page that shows its target, or to nothing (null) when
    // no result page does.
    void CheckLinks(const QpdfFileView& View, int PageObject, int Page,
                    const std::map<int, int>& Targets) {
        const auto Links = PageLinks(View, PageObject);
        EXPECT_EQ(Links.size(), Page == 1 ? 2u : 1u);
        for (const auto& [Text, Annot] : Links) {
            SCOPED_TRACE("link to page " + Text);
            const JsonValue* Dest = LinkDestination(View, *Annot);
            ASSERT_TRUE(Dest && Dest->IsArray() && !Dest->items.empty());
            const JsonValue& To = Dest->items[0];
            const auto It = Targets.find(std::atoi(Text.c_str()));
            if (It == Targets.end())
                EXPECT_EQ(To.kind, JsonValue::Null) << "leads to " << To.text;
            else
                EXPECT_EQ(To.IsString() ? To.text : "(not a reference)",
                          std::to_string(It->second) + " 0 R");
        }
    }

    // Each field qpdf lists hangs below an entry of the form's /Fields.
    void CheckFieldsListed(const QpdfFileView& View) {
        const JsonValue* Form = AcroFormDict(View);
        const JsonValue* Fields = Form ? View.Resolve(Form->Get("/Fields")) : nullptr;
        ASSERT_TRUE(Fields && Fields->IsArray()) << "the form has no /Fields array";
        std::vector<std::string> Tops;
        for (const JsonValue& F : Fields->items)
            if (F.IsString()) Tops.push_back(F.text);
        const JsonValue* Listed = View.acroform->Get("fields");
        if (!Listed || !Listed->IsArray()) return;
        for (const JsonValue& F : Listed->items) {
            std::string Ref = F.Text("object");
            // Up the /Parent chain, a bounded number of steps.
            for (int Depth = 0; Depth < 64; ++Depth) {
                const JsonValue* Obj = View.Value(vpltest::qpdfview::ObjectNumber(Ref));
                const JsonValue* Parent = Obj ? Obj->Get("/Parent") : nullptr;
                if (!Parent || !Parent->IsString()) break;
                Ref = Parent->text;
            }
            EXPECT_NE(std::find(Tops.begin(), Tops.end(), Ref), Tops.end())
                << "field " << F.Text("fullname") << " (" << F.Text("object")
                << ") is not below the form's /Fields";
        }
    }

    fs::path FDir;
    std::array<std::array<SourceFile, 3>, kSourceCount> FFiles;
    std::array<SourceReference, kSourceCount> FRefs;
    int FRuns = 0;
};

}  // namespace mergecopy_oracle

TEST(oracle, merge_copy) {
    using namespace mergecopy_oracle;
    VPL_REQUIRE_CORPUS();
    VPL_REQUIRE_TOOL("qpdf");
    VPL_REQUIRE_TOOL("pdftoppm");
    vpltest::TempDir Dir;
    MergeCopyOracle O(Dir.path());
    std::string Why;
    ASSERT_TRUE(O.Prepare(Why)) << Why;
    const int N11 = O.PageCount(k11), N20 = O.PageCount(k20), NForm = O.PageCount(kForm),
              NFields2 = O.PageCount(kFields2), NOutA = O.PageCount(kOutlinesA),
              NOutB = O.PageCount(kOutlinesB), NRotated = O.PageCount(kRotated),
              NInherited = O.PageCount(kInheritedBox);
    ASSERT_EQ(N11, 11);
    ASSERT_EQ(N20, 20);
    ASSERT_EQ(NRotated, 20);
    // The form checks below have something to find.
    for (int F : {kForm, kFields2}) {
        ASSERT_TRUE(O.Reference(F).hasForm) << kSources[F].name;
        ASSERT_FALSE(O.Reference(F).fields.empty()) << kSources[F].name;
        ASSERT_FALSE(O.Reference(F).formFonts.empty()) << kSources[F].name;
    }

    const std::vector<Case> Cases = {
        {"merge 11-pages with 20-pages", Op::Merge, k11, k20, u"", 0, 0,
         AllOf(k11, N11) + AllOf(k20, N20)},
        // Both have a form: the fields join, the target's flag stays.
        {"merge two forms", Op::Merge, kFields2, kForm, u"", 0, 0,
         AllOf(kFields2, NFields2) + AllOf(kForm, NForm), false},
        // A target without a form takes the other's flag.
        {"merge a form into a file without one", Op::Merge, k11, kForm, u"", 0, 0,
         AllOf(k11, N11) + AllOf(kForm, NForm), true},
        {"merge two files with outlines", Op::Merge, kOutlinesA, kOutlinesB, u"", 0, 0,
         AllOf(kOutlinesA, NOutA) + AllOf(kOutlinesB, NOutB)},
        {"merge a file with links", Op::Merge, k11, kLinks, u"", 0, 0,
         AllOf(k11, N11) + AllOf(kLinks, 3)},
        // Inherited rotations and boxes come along on the pages.
        {"merge files whose pages inherit rotation and boxes", Op::Merge, kInheritedBox, kRotated,
         u"", 0, 0, AllOf(kInheritedBox, NInherited) + AllOf(kRotated, NRotated)},
        {"copy pages that inherit rotation in reverse", Op::CopyRangesEx, kBlank, kRotated, u"20-1",
         0, 0, Range(kBlank, {1}) + Reversed(kRotated, NRotated)},
        {"copy pages that inherit a box 3-1", Op::CopyRangesEx, k11, kInheritedBox, u"3-1", 0, 0,
         AllOf(k11, N11) + Range(kInheritedBox, {3, 2, 1})},
        {"copy 3-1", Op::CopyRanges, k11, k20, u"3-1", 0, 0, AllOf(k11, N11) + Range(k20, {1, 2, 3})},
        {"copy 3-1 in list order", Op::CopyRangesEx, k11, k20, u"3-1", 0, 0,
         AllOf(k11, N11) + Range(k20, {3, 2, 1})},
        {"copy 3,1,1", Op::CopyRanges, kBlank, k20, u"3,1,1", 0, 0, Range(kBlank, {1}) + Range(k20, {1, 3})},
        {"copy 3,1,1 with duplicates", Op::CopyRangesEx, kBlank, k20, u"3,1,1", 0, 0,
         Range(kBlank, {1}) + Range(k20, {3, 1, 1})},
        {"copy 20-18,2,18 with duplicates", Op::CopyRangesEx, k11, k20, u"20-18,2,18", 0, 0,
         AllOf(k11, N11) + Range(k20, {20, 19, 18, 2, 18})},
        // A copy makes a form without the source's NeedAppearances.
        {"copy a form's pages 3-1", Op::CopyRangesEx, kBlank, kForm, u"3-1", 0, 0,
         Range(kBlank, {1}) + Range(kForm, {3, 2, 1}), false},
        {"copy pages of one form into another", Op::CopyRangesEx, kForm, kFields2, u"2,1", 0, 0,
         AllOf(kForm, NForm) + Range(kFields2, {2, 1}), true},
        {"copy outline pages 30,1,15", Op::CopyRangesEx, kOutlinesB, kOutlinesA, u"30,1,15", 0, 0,
         AllOf(kOutlinesB, NOutB) + Range(kOutlinesA, {30, 1, 15})},
        // Links to pages left behind lead nowhere.
        {"copy linked pages 1,2", Op::CopyRangesEx, kBlank, kLinks, u"1,2", 0, 0,
         Range(kBlank, {1}) + Range(kLinks, {1, 2})},
        {"copy linked pages 3,1,3", Op::CopyRangesEx, kBlank, kLinks, u"3,1,3", 0, 0,
         Range(kBlank, {1}) + Range(kLinks, {3, 1, 3})},
        {"extract pages 18 to the end", Op::ExtractPages, 0, k20, u"", 18, 10, Range(k20, {18, 19, 20})},
        {"extract pages 2-4", Op::ExtractPages, 0, k11, u"", 2, 3, Range(k11, {2, 3, 4})},
        {"extract linked page 2", Op::ExtractPages, 0, kLinks, u"", 2, 1, Range(kLinks, {2})},
        {"extract ranges 3-1", Op::ExtractRanges, 0, k20, u"3-1", 0, 0, Range(k20, {1, 2, 3})},
        {"extract ranges 3,1,1", Op::ExtractRanges, 0, k20, u"3,1,1", 0, 0, Range(k20, {1, 3})},
        {"extract ranges with duplicates", Op::ExtractRanges, 0, k11, u"5,2-3,2,5", 0, 0,
         Range(k11, {2, 3, 5})},
        {"extract a form's pages 3,1", Op::ExtractRanges, 0, kForm, u"3,1", 0, 0,
         Range(kForm, {1, 3}), false},
        {"extract linked pages 3,1", Op::ExtractRanges, 0, kLinks, u"3,1", 0, 0, Range(kLinks, {1, 3})},
    };
    struct Made {
        const Case* c;
        Encryption e;
        fs::path result;
    };
    std::vector<Made> Results;
    for (Encryption E : {Encryption::Plain, Encryption::RC4, Encryption::AES256})
        for (const Case& C : Cases)
            if (fs::path R = O.Make(C, E); !R.empty()) Results.push_back({&C, E, R});
    // The engine stays on this thread; the peers run several at a time.
    std::atomic<size_t> Next{0};
    std::vector<std::thread> Pool;
    const unsigned Threads = std::min(4u, vpltest::UsableCores());
    for (unsigned T = 0; T < Threads; ++T)
        Pool.emplace_back([&] {
            for (size_t I; (I = Next++) < Results.size();)
                O.Judge(*Results[I].c, Results[I].e, Results[I].result);
        });
    for (std::thread& T : Pool) T.join();
}
