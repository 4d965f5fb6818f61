// A long marked-up text flowed box after box, one box a page, through the
// public HTML methods: paragraphs of every alignment, bold and italic,
// underline styles, colours by name, #RGB and CMYK, sizes, sup and sub,
// both list kinds, soft hyphens, words longer than the box, and links to the
// web, to pages and to files. pdftotext gives back exactly the source's
// words; its word boxes show each line inside the box and placed as its
// paragraph's alignment says; qpdf shows the link annotations over the
// linked words; pdffonts the four fonts; measuring agrees with drawing; and
// every page agrees with a peer's render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <velmopdf/VelmoPDF.h>
#include "tests/support/RenderSupport.h"
#include "tests/support/TestSupport.h"

namespace velmo {
namespace htmlflow {
namespace {

constexpr double kLeft = 72, kTop = 730, kWidth = 420, kHeight = 640;
constexpr double kRight = kLeft + kWidth, kBottom = kTop - kHeight;
constexpr double kPageHeight = 792;
constexpr double kTolerance = 0.5;

enum class TAlign { Left, Centre, Right, Justified, List };

// A word of the source as pdftotext should give it back.
struct TSourceWord {
    std::string Text;
    int Paragraph = 0;
    bool Soft = false;  // may come back cut at a soft hyphen
    int Link = -1;      // index of its link, -1 for none
    int Marker = 0;     // its number, for the marker of an ordered list's item
};

struct TParagraph {
    TAlign Align = TAlign::Left;
    int LastWord = 0;
};

enum class TLinkKind { Web, Page, File };
struct TLink {
    TLinkKind Kind;
    std::string Target;  // URI, file name, or the page number
    int Page = 0;
    std::set<std::string> Words;
};

struct TSource {
    std::u16string Markup;
    std::vector<TSourceWord> Words;
    std::vector<TParagraph> Paragraphs;
    std::vector<TLink> Links;
};

std::u16string Wide(const std::string& S) { return std::u16string(S.begin(), S.end()); }

// A deterministic generator of words and styles.
class TGenerator {
public:
    TSource Make(int Paragraphs) {
        for (int P = 0; P < Paragraphs; ++P) Paragraph(P);
        return std::move(FOut);
    }

private:
    uint32_t FSeed = 12345;
    int FWordSerial = 0;
    TSource FOut;

    uint32_t Next() {
        FSeed = FSeed * 1103515245u + 12345u;
        return (FSeed >> 16) & 0x7FFF;
    }
    std::string Word() {
        static const char* const Syllables[] = {"ka", "lo", "mer", "tin", "vos", "ra",  "pel",
                                                "du", "sen", "fa", "gor", "bi", "nu", "quil"};
        std::string W;
        const int N = 1 + int(Next() % 3);
        for (int I = 0; I < N; ++I) W += Syllables[Next() % 14];
        W += std::to_string(++FWordSerial % 97);
        return W;
    }
    void Add(const std::string& Text, bool Soft = false, int Link = -1) {
        FOut.Words.push_back({Text, int(FOut.Paragraphs.size()), Soft, Link});
    }
    // Plain words, each added to the source's list.
    std::string Words(int N) {
        std::string S;
        for (int I = 0; I < N; ++I) {
            const std::string W = Word();
            Add(W);
            S += W + " ";
        }
        return S;
    }
    std::string Styled(int Kind) {
        switch (Kind % 14) {
            case 0: return "<b>" + Words(2) + "</b>";
            case 1: return "<i>" + Words(3) + "</i>";
            case 2: return "<b><i>" + Words(2) + "</i></b>";
            case 3: return "<u>" + Words(2) + "</u>";
            case 4: return "<u style=double>" + Words(2) + "</u>";
            case 5: return "<u style=strikeout>" + Words(2) + "</u>";
            case 6: return "<u style=over>" + Words(1) + "</u>";
            case 7: return "<font color=darkgreen>" + Words(3) + "</font>";
            case 8: return "<font color=#C30>" + Words(2) + "</font>";
            case 9: return "<font color=00C0FF20>" + Words(2) + "</font>";
            case 10: return "<font size=6>" + Words(2) + "</font>";
            case 11: {  // each part in turn: the words are listed as they are made
                std::string S = Words(1);
                S += "<sup>" + Words(1) + "</sup> ";
                S += Words(1);
                S += "<sub>" + Words(1) + "</sub> ";
                return S;
            }
            case 12: {  // a word with soft hyphens
                std::string Parts[3] = {Word(), Word(), Word()};
                for (auto& P : Parts) P.erase(std::remove_if(P.begin(), P.end(), ::isdigit), P.end());
                Add(Parts[0] + Parts[1] + Parts[2], true);
                return Parts[0] + "<uztnsbr hyphen=true>" + Parts[1] + "<uztnsbr hyphen=true>" +
                       Parts[2] + " ";
            }
            default: {  // a link of one of the three kinds
                const int L = int(FOut.Links.size());
                TLink Link;
                std::string Href;
                switch (L % 3) {
                    case 0:
                        Link.Kind = TLinkKind::Web;
                        Link.Target = "https://example.org/p" + std::to_string(L);
                        Href = Link.Target;
                        break;
                    case 1:
                        Link.Kind = TLinkKind::Page;
                        Link.Page = 1 + L % 5;
                        Href = "page:" + std::to_string(Link.Page);
                        break;
                    default:
                        Link.Kind = TLinkKind::File;
                        Link.Target = "notes" + std::to_string(L) + ".txt";
                        Href = "file:" + Link.Target;
                        break;
                }
                std::string S = "<a href=\"" + Href + "\">";
                for (int I = 0; I < 2; ++I) {
                    const std::string W = "link" + std::to_string(L) + char('a' + I);
                    Add(W, false, L);
                    Link.Words.insert(W);
                    S += W + (I ? "" : " ");
                }
                FOut.Links.push_back(Link);
                return S + "</a> ";
            }
        }
    }
    void Paragraph(int P) {
        std::string S;
        TParagraph Para;
        if (P % 9 == 7 || P % 9 == 8) {
            const bool Ordered = P % 9 == 8;
            Para.Align = TAlign::List;
            S = Ordered ? "<ol>" : "<ul>";
            for (int I = 0; I < 3; ++I) {
                Add(Ordered ? std::to_string(I + 1) + "." : "\xE2\x80\xA2");
                if (Ordered) FOut.Words.back().Marker = I + 1;
                S += "<li>" + Words(3 + int(Next() % 6));
                S += Styled(int(Next())) + "</li>";
            }
            S += Ordered ? "</ol>" : "</ul>";
        } else {
            static const char* const Aligns[] = {"left", "center", "right", "justified"};
            static const TAlign Kinds[] = {TAlign::Left, TAlign::Centre, TAlign::Right,
                                           TAlign::Justified};
            const int A = P % 4;
            Para.Align = Kinds[A];
            S = std::string("<p align=") + Aligns[A] + ">";
            for (int I = 0; I < 6; ++I) {
                S += Words(2 + int(Next() % 5));
                S += Styled(int(Next()));
            }
            if (P % 6 == 5) {  // a word longer than the box
                std::string Long;
                while (Long.size() < 90) Long += "abcdefghijklmnopqrstuvwxyz"[Long.size() % 26];
                Add(Long);
                S += Long + " ";
            }
            S += Words(3);
            S += "</p>";
        }
        Para.LastWord = int(FOut.Words.size()) - 1;
        FOut.Paragraphs.push_back(Para);
        FOut.Markup += Wide(S);
    }
};

std::vector<std::string> Tokens(const std::string& S) {
    std::vector<std::string> T;
    std::string Cur;
    for (char C : S) {
        if (C == ' ' || C == '\n' || C == '\r' || C == '\t' || C == '\f') {
            if (!Cur.empty()) T.push_back(Cur);
            Cur.clear();
        } else {
            Cur += C;
        }
    }
    if (!Cur.empty()) T.push_back(Cur);
    return T;
}

// Matches the tokens pdftotext gives to the source's words: a word cut at
// a soft hyphen or by the box's width may span tokens. Owner[i] is the source
// word of token i. False with the first difference in Why.
bool MatchWords(const std::vector<TSourceWord>& Source, const std::vector<std::string>& T,
                std::vector<int>& Owner, std::string& Why) {
    Owner.assign(T.size(), -1);
    size_t I = 0;
    static const std::regex Number(R"([0-9]+\.)");
    for (size_t W = 0; W < Source.size(); ++W) {
        // An ordered list starts again at 1 in the next box, so its markers
        // are only known once the pages are: checked on the word boxes.
        if (Source[W].Marker > 0 && I < T.size() && std::regex_match(T[I], Number)) {
            Owner[I++] = int(W);
            continue;
        }
        const std::string& Want = Source[W].Text;
        std::string Got;
        while (I < T.size() && Got.size() < Want.size()) {
            std::string Piece = T[I];
            const bool Last = Want.compare(Got.size(), std::string::npos, Piece) == 0 &&
                              Got.size() + Piece.size() == Want.size();
            if (!Last && Source[W].Soft && Piece.size() > 1 && Piece.back() == '-') Piece.pop_back();
            if (Want.compare(Got.size(), Piece.size(), Piece) != 0) break;
            Got += Piece;
            Owner[I++] = int(W);
        }
        if (Got != Want) {
            Why = "word " + std::to_string(W) + ": want \"" + Want + "\", got \"" + Got +
                  "\" then \"" + (I < T.size() ? T[I] : "<end>") + "\"";
            return false;
        }
    }
    if (I != T.size()) {
        Why = "extra token \"" + T[I] + "\"";
        return false;
    }
    return true;
}

struct TWordBox {
    double X0, Y0, X1, Y1;  // y from the top of the page
    std::string Text;
};

std::map<int, std::vector<TWordBox>> BboxWords(const std::filesystem::path& File) {
    const auto R = vpltest::RunCommand({"pdftotext", "-bbox-layout", File.string(), "-"});
    EXPECT_EQ(R.exitCode, 0) << R.err;
    std::map<int, std::vector<TWordBox>> Pages;
    static const std::regex Item(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    int Page = 0;
    for (auto It = std::sregex_iterator(R.out.begin(), R.out.end(), Item);
         It != std::sregex_iterator(); ++It) {
        if ((*It)[1].length() == 0) {
            ++Page;
            continue;
        }
        std::string Text = (*It)[5];
        for (auto [From, To] : {std::pair<std::string, std::string>{"&amp;", "&"},
                                {"&lt;", "<"},
                                {"&gt;", ">"},
                                {"&quot;", "\""}}) {
            for (size_t At; (At = Text.find(From)) != std::string::npos;) Text.replace(At, From.size(), To);
        }
        Pages[Page].push_back({std::stod((*It)[1]), std::stod((*It)[2]), std::stod((*It)[3]),
                               std::stod((*It)[4]), Text});
    }
    return Pages;
}

// Words grouped into lines, top to bottom, each line's words left to right.
// Words of the main sizes group by their vertical overlap; a raised or
// lowered word (smaller than the page's usual height) joins the line whose
// middle is nearest, or stands alone when no line is near (a sup or sub
// word that wrapped onto a line of its own).
struct TLine {
    double Y0, Y1, X0, X1;
    std::vector<size_t> Words;
};

std::vector<TLine> GroupLines(const std::vector<TWordBox>& Words) {
    std::map<double, int> Heights;
    for (const TWordBox& W : Words) ++Heights[std::round((W.Y1 - W.Y0) * 100) / 100];
    double Usual = 0;
    int Most = 0;
    for (const auto& [H, N] : Heights)
        if (N > Most) Most = N, Usual = H;
    auto Small = [&](const TWordBox& W) { return W.Y1 - W.Y0 < 0.8 * Usual; };
    auto Middle = [](double A, double B) { return (A + B) / 2; };

    std::vector<size_t> Order(Words.size());
    for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
    std::sort(Order.begin(), Order.end(), [&](size_t A, size_t B) {
        return Words[A].Y0 + Words[A].Y1 < Words[B].Y0 + Words[B].Y1;
    });
    std::vector<TLine> Lines;
    auto Join = [&](TLine& L, size_t I) {
        const TWordBox& W = Words[I];
        L.Y0 = std::min(L.Y0, W.Y0);
        L.Y1 = std::max(L.Y1, W.Y1);
        L.X0 = std::min(L.X0, W.X0);
        L.X1 = std::max(L.X1, W.X1);
        L.Words.push_back(I);
    };
    for (size_t I : Order) {
        const TWordBox& W = Words[I];
        if (Small(W)) continue;
        if (!Lines.empty()) {
            TLine& L = Lines.back();
            const double Overlap = std::min(L.Y1, W.Y1) - std::max(L.Y0, W.Y0);
            if (Overlap > 0.4 * std::min(L.Y1 - L.Y0, W.Y1 - W.Y0)) {
                Join(L, I);
                continue;
            }
        }
        Lines.push_back({W.Y0, W.Y1, W.X0, W.X1, {I}});
    }
    // The middles of the main lines, before raised words widen them.
    std::vector<double> Middles;
    for (const TLine& L : Lines) Middles.push_back(Middle(L.Y0, L.Y1));
    std::vector<TLine> Alone;
    for (size_t I : Order) {
        const TWordBox& W = Words[I];
        if (!Small(W)) continue;
        const double M = Middle(W.Y0, W.Y1);
        size_t Best = Lines.size();
        for (size_t L = 0; L < Lines.size(); ++L)
            if (Best == Lines.size() || std::fabs(Middles[L] - M) < std::fabs(Middles[Best] - M))
                Best = L;
        if (Best < Lines.size() && std::fabs(Middles[Best] - M) < 0.6 * Usual) {
            Join(Lines[Best], I);
        } else if (!Alone.empty() && std::fabs(Middle(Alone.back().Y0, Alone.back().Y1) - M) < 1) {
            Join(Alone.back(), I);
        } else {
            Alone.push_back({W.Y0, W.Y1, W.X0, W.X1, {I}});
        }
    }
    Lines.insert(Lines.end(), Alone.begin(), Alone.end());
    std::sort(Lines.begin(), Lines.end(),
              [&](const TLine& A, const TLine& B) { return A.Y0 + A.Y1 < B.Y0 + B.Y1; });
    for (TLine& L : Lines)
        std::sort(L.Words.begin(), L.Words.end(),
                  [&](size_t A, size_t B) { return Words[A].X0 < Words[B].X0; });
    return Lines;
}

// The numbers of an array "[ a b c d ]" in qpdf's JSON.
std::vector<double> Numbers(const std::string& S) {
    std::vector<double> V;
    static const std::regex Number(R"([-0-9.eE+]+)");
    for (auto It = std::sregex_iterator(S.begin(), S.end(), Number); It != std::sregex_iterator(); ++It)
        V.push_back(std::stod(It->str()));
    return V;
}

struct TAnnot {
    double X0, Y0, X1, Y1;  // PDF coordinates
    std::string Kind{}, Uri{}, F{}, UF{}, Dest{};
    int Page = 0;      // page the annotation is on, 1-based
    int DestPage = 0;  // page a GoTo action names, 1-based, 0 for none
};

// The /Link annotations in qpdf's JSON: each page's /Annots, each
// annotation's /Rect and its action (which qpdf writes inline or as an
// object of its own).
std::vector<TAnnot> LinkAnnots(const std::filesystem::path& File) {
    const auto R = vpltest::RunCommand({"qpdf", "--json=2", "--json-key=pages",
                                        "--json-key=qpdf", File.string()},
                                       120);
    EXPECT_EQ(R.exitCode, 0) << R.err;
    const std::string& J = R.out;
    // Objects by "obj:N 0 R" → their text.
    std::map<std::string, std::string> Objects;
    static const std::regex Obj(R"re("obj:(\d+ \d+ R)": \{)re");
    std::vector<std::pair<std::string, size_t>> Starts;
    for (auto It = std::sregex_iterator(J.begin(), J.end(), Obj); It != std::sregex_iterator(); ++It)
        Starts.push_back({(*It)[1].str(), size_t(It->position())});
    for (size_t I = 0; I < Starts.size(); ++I) {
        const size_t End = I + 1 < Starts.size() ? Starts[I + 1].second : J.size();
        Objects[Starts[I].first] = J.substr(Starts[I].second, End - Starts[I].second);
    }
    // Page objects, in order.
    std::vector<std::string> PageRefs;
    static const std::regex PageObj(R"re("object": "(\d+ \d+ R)")re");
    const size_t PagesAt = J.find("\"pages\"");
    if (PagesAt != std::string::npos) {
        const std::string P = J.substr(PagesAt, J.find("\"qpdf\"", PagesAt) - PagesAt);
        for (auto It = std::sregex_iterator(P.begin(), P.end(), PageObj); It != std::sregex_iterator(); ++It)
            PageRefs.push_back((*It)[1]);
    }
    auto Resolve = [&](const std::string& Ref) -> std::string {
        const auto It = Objects.find(Ref);
        return It == Objects.end() ? std::string() : It->second;
    };
    auto Field = [](const std::string& Text, const std::string& Key) -> std::string {
        const size_t At = Text.find("\"" + Key + "\": ");
        if (At == std::string::npos) return {};
        size_t From = At + Key.size() + 4;
        if (Text[From] == '[') return Text.substr(From, Text.find(']', From) + 1 - From);
        if (Text[From] == '"') {
            std::string V = Text.substr(From + 1, Text.find('"', From + 1) - From - 1);
            if (V.rfind("u:", 0) == 0) V.erase(0, 2);
            return V;
        }
        if (Text[From] == '{') return Text.substr(From, Text.find('}', From) + 1 - From);
        return Text.substr(From, Text.find_first_of(",\n}", From) - From);
    };
    std::vector<TAnnot> Out;
    static const std::regex RefRe(R"((\d+ \d+ R))");
    for (size_t P = 0; P < PageRefs.size(); ++P) {
        const std::string Page = Resolve(PageRefs[P]);
        const std::string Annots = Field(Page, "/Annots");
        for (auto It = std::sregex_iterator(Annots.begin(), Annots.end(), RefRe);
             It != std::sregex_iterator(); ++It) {
            const std::string A = Resolve(It->str());
            if (Field(A, "/Subtype") != "/Link") continue;
            const auto Rect = Numbers(Field(A, "/Rect"));
            if (Rect.size() != 4) continue;
            TAnnot T{std::min(Rect[0], Rect[2]), std::min(Rect[1], Rect[3]),
                     std::max(Rect[0], Rect[2]), std::max(Rect[1], Rect[3])};
            T.Page = int(P + 1);
            const size_t ActionAt = A.find("\"/A\"");
            std::string Action = ActionAt == std::string::npos ? A : A.substr(ActionAt);
            const std::string ARef = Field(A, "/A");
            if (std::regex_match(ARef, RefRe)) Action = Resolve(ARef);
            T.Kind = Field(Action, "/S");
            T.Uri = Field(Action, "/URI");
            T.F = Field(Action, "/F");
            T.UF = Field(Action, "/UF");
            T.Dest = Field(Action, "/D");
            std::smatch M;
            if (std::regex_search(T.Dest, M, RefRe)) {
                const auto At = std::find(PageRefs.begin(), PageRefs.end(), M[1].str());
                if (At != PageRefs.end()) T.DestPage = int(At - PageRefs.begin()) + 1;
            }
            Out.push_back(T);
        }
    }
    return Out;
}

TEST(oracle, html_flow) {
    for (const char* Tool : {"qpdf", "pdftotext", "pdffonts", "pdftoppm"}) VPL_REQUIRE_TOOL(Tool);
    vpltest::TempDir Dir;
    const auto File = Dir / "html_flow.pdf";

    const TSource Source = TGenerator().Make(330);
    TVelmoPDF Lib;
    ASSERT_EQ(Lib.PageWidth(), 612);
    ASSERT_EQ(Lib.PageHeight(), kPageHeight);
    ASSERT_EQ(Lib.SetHTMLNormalFont(u"", Lib.AddStandardFont(4)), 1);
    ASSERT_EQ(Lib.SetHTMLBoldFont(u"", Lib.AddStandardFont(5)), 1);
    ASSERT_EQ(Lib.SetHTMLItalicFont(u"", Lib.AddStandardFont(6)), 1);
    ASSERT_EQ(Lib.SetHTMLBoldItalicFont(u"", Lib.AddStandardFont(7)), 1);
    ASSERT_EQ(Lib.SetTextSize(11), 1);

    const int32_t LineCount = Lib.GetHTMLTextLineCount(kWidth, Source.Markup);
    const double Widest = Lib.GetHTMLTextWidth(kWidth, Source.Markup);

    // A link can only name a page that exists when it is drawn, so the first
    // pages, which the page links name, are made before the text.
    constexpr int kFirstPages = 5;
    ASSERT_EQ(Lib.NewPages(kFirstPages - 1), kFirstPages);
    ASSERT_EQ(Lib.SelectPage(1), 1);
    std::u16string Rest = Source.Markup;
    int Pages = 1;
    while (!Rest.empty()) {
        ASSERT_LT(Pages, 80) << "the text never ends";
        const std::u16string Next = Lib.DrawHTMLTextBox(kLeft, kTop, kWidth, kHeight, Rest);
        ASSERT_NE(Next, Rest) << "no progress on page " << Pages;
        Rest = Next;
        if (!Rest.empty()) {
            if (Pages < kFirstPages) {
                ASSERT_EQ(Lib.SelectPage(++Pages), 1);
            } else {
                ASSERT_EQ(Lib.NewPage(), ++Pages);
            }
        }
    }
    EXPECT_GE(Pages, 25);
    EXPECT_LE(Pages, 40);
    ASSERT_EQ(Lib.SaveToFile(File.u16string()), 1);

    const auto Check = vpltest::RunCommand({"qpdf", "--check", File.string()});
    EXPECT_EQ(Check.exitCode, 0) << Check.out << Check.err;

    // The words, in order, none lost or doubled.
    std::vector<std::string> PlainTokens;
    {
        SCOPED_TRACE("pdftotext words");
        // The order is checked on the word boxes below, read line by line:
        // the plain reading order takes a justified line whose wider words
        // leave wide gaps for two columns, and the layout reading puts a
        // raised word on a row of its own. The plain text holds the same
        // characters, none lost or doubled.
        const auto R = vpltest::RunCommand({"pdftotext", "-enc", "UTF-8", File.string(), "-"});
        ASSERT_EQ(R.exitCode, 0) << R.err;
        PlainTokens = Tokens(R.out);
    }

    // Lines from the word boxes, read line by line as drawn, matched to the
    // source word by word.
    const auto Boxes = BboxWords(File);
    std::map<int, std::vector<TLine>> PageLines;
    std::vector<std::string> AllTokens;
    std::vector<int> TokenPage;
    for (const auto& [Page, Words] : Boxes) {
        PageLines[Page] = GroupLines(Words);
        for (const TLine& L : PageLines[Page])
            for (size_t I : L.Words) {
                AllTokens.push_back(Words[I].Text);
                TokenPage.push_back(Page);
            }
    }
    std::vector<int> Owner;
    std::string Why;
    const bool Matched = MatchWords(Source.Words, AllTokens, Owner, Why);
    EXPECT_TRUE(Matched) << "bbox words: " << Why;
    // The plain text joins the pieces of a word the word boxes give apart
    // and drops the hyphen of a word cut at a line end; with the hyphens
    // left out both hold the same characters.
    auto Letters = [](const std::vector<std::string>& Tokens) {
        std::string T;
        for (const std::string& S : Tokens)
            for (char C : S)
                if (C != '-') T += C;
        std::sort(T.begin(), T.end());
        return T;
    };
    EXPECT_TRUE(Letters(PlainTokens) == Letters(AllTokens))
        << "plain text and word boxes hold other characters";
    if (Matched) {
        // Ordered list markers count up within a box and start again at 1
        // in the next one.
        std::map<int, size_t> TokenOf;
        for (size_t I = 0; I < Owner.size(); ++I)
            if (Owner[I] >= 0 && !TokenOf.count(Owner[I])) TokenOf[Owner[I]] = I;
        int Previous = 0, PreviousPage = 0;
        for (size_t W = 0; W < Source.Words.size(); ++W) {
            if (Source.Words[W].Marker == 0) continue;
            const size_t T = TokenOf[int(W)];
            const int Want = Source.Words[W].Marker == 1 || TokenPage[T] != PreviousPage ? 1 : Previous + 1;
            EXPECT_EQ(AllTokens[T], std::to_string(Want) + ".") << "marker of word " << W << " on page " << TokenPage[T];
            Previous = Want;
            PreviousPage = TokenPage[T];
        }
    }
    size_t Base = 0;  // index in AllTokens of the current line's first word
    for (const auto& [Page, Words] : Boxes) {
        SCOPED_TRACE("page " + std::to_string(Page));
        const auto& Lines = PageLines[Page];
        for (const TLine& L : Lines) {
            const size_t LineBase = Base;
            Base += L.Words.size();
            const std::string First = Words[L.Words.front()].Text;
            SCOPED_TRACE("line at y " + std::to_string(L.Y0) + " starting " + First);
            EXPECT_LE(L.X1, kRight + kTolerance);
            EXPECT_GE(L.X0, kLeft - 40);  // list markers stand left of the text
            EXPECT_LE(kPageHeight - L.Y1, kTop + kTolerance);
            EXPECT_GE(kPageHeight - L.Y1, kBottom - 4);  // descenders may reach below
            if (!Matched) continue;
            // The paragraph of the line: one, unless the line is cut.
            std::set<int> Paras, Owners;
            bool HoldsLast = false, HoldsLong = false;
            for (size_t K = 0; K < L.Words.size(); ++K) {
                const int W = Owner[LineBase + K];
                if (W < 0) continue;
                Paras.insert(Source.Words[W].Paragraph);
                Owners.insert(W);
                HoldsLast |= Source.Paragraphs[Source.Words[W].Paragraph].LastWord == W;
                HoldsLong |= Source.Words[W].Text.size() >= 90;
            }
            if (Paras.size() != 1 || HoldsLong) continue;
            switch (Source.Paragraphs[*Paras.begin()].Align) {
                case TAlign::Centre:
                    EXPECT_NEAR(L.X0 - kLeft, kRight - L.X1, 2 * kTolerance) << "centred";
                    break;
                case TAlign::Right:
                    EXPECT_NEAR(L.X1, kRight, kTolerance) << "right";
                    break;
                case TAlign::Justified:
                    EXPECT_NEAR(L.X0, kLeft, kTolerance) << "justified";
                    // Two spaces or more spread by word spacing up to the
                    // edge; one space spreads every character, the last one's
                    // spacing falling past its ink; one word is not spread.
                    if (!HoldsLast && Owners.size() > 2) {
                        EXPECT_NEAR(L.X1, kRight, kTolerance) << "justified";
                    }
                    break;
                case TAlign::Left:
                    EXPECT_NEAR(L.X0, kLeft, kTolerance) << "left";
                    break;
                case TAlign::List:
                    break;
            }
        }
    }
    // Measuring agrees with drawing. A box ends after any element whose
    // next line might not fit (a larger size just selected, say), so a box
    // can close a line early and the flow box by box holds lines the text
    // drawn at once does not. The measures are compared with the whole text
    // drawn without a height limit on one page tall enough to take it.
    {
        SCOPED_TRACE("measured against drawn at once");
        const auto TallFile = Dir / "html_flow_at_once.pdf";
        TVelmoPDF Tall;
        ASSERT_EQ(Tall.SetHTMLNormalFont(u"", Tall.AddStandardFont(4)), 1);
        ASSERT_EQ(Tall.SetHTMLBoldFont(u"", Tall.AddStandardFont(5)), 1);
        ASSERT_EQ(Tall.SetHTMLItalicFont(u"", Tall.AddStandardFont(6)), 1);
        ASSERT_EQ(Tall.SetHTMLBoldItalicFont(u"", Tall.AddStandardFont(7)), 1);
        ASSERT_EQ(Tall.SetTextSize(11), 1);
        const double Height = Tall.GetHTMLTextHeight(kWidth, Source.Markup) + 20;
        ASSERT_GT(Height, 1000);
        ASSERT_EQ(Tall.SetPageDimensions(612, Height + 144), 1);
        Tall.DrawHTMLText(kLeft, Height + 72, kWidth, Source.Markup);
        ASSERT_EQ(Tall.SaveToFile(TallFile.u16string()), 1);
        const auto TallBoxes = BboxWords(TallFile);
        ASSERT_EQ(TallBoxes.size(), 1u);
        const auto Lines = GroupLines(TallBoxes.begin()->second);
        double WidestDrawn = 0;
        for (const TLine& L : Lines) WidestDrawn = std::max(WidestDrawn, L.X1 - kLeft);
        EXPECT_EQ(LineCount, int32_t(Lines.size())) << "GetHTMLTextLineCount against the drawn lines";
        EXPECT_NEAR(Widest, WidestDrawn, kTolerance) << "GetHTMLTextWidth against the widest line";
        EXPECT_LE(WidestDrawn, kWidth + kTolerance);
    }

    // Links: one annotation per linked line, over the linked words.
    {
        SCOPED_TRACE("links");
        const auto Annots = LinkAnnots(File);
        std::vector<int> Seen(Source.Links.size(), 0);
        for (const TAnnot& A : Annots) {
            // The words under the annotation.
            const auto It = Boxes.find(A.Page);
            ASSERT_NE(It, Boxes.end());
            std::set<int> Under;
            std::set<std::string> Texts;
            for (const TWordBox& W : It->second) {
                const double MX = (W.X0 + W.X1) / 2, MY = kPageHeight - (W.Y0 + W.Y1) / 2;
                if (MX > A.X0 && MX < A.X1 && MY > A.Y0 && MY < A.Y1) Texts.insert(W.Text);
            }
            int Link = -1;
            for (size_t L = 0; L < Source.Links.size(); ++L)
                for (const auto& T : Texts)
                    if (Source.Links[L].Words.count(T)) Link = int(L);
            ASSERT_GE(Link, 0) << "a link over no linked word on page " << A.Page;
            ++Seen[Link];
            for (const auto& T : Texts) EXPECT_TRUE(Source.Links[Link].Words.count(T)) << T;
            // Each covered word's box lies inside the rectangle.
            for (const TWordBox& W : It->second) {
                if (!Source.Links[Link].Words.count(W.Text)) continue;
                const double MY = kPageHeight - (W.Y0 + W.Y1) / 2;
                if (MY < A.Y0 || MY > A.Y1) continue;
                EXPECT_GE(W.X0, A.X0 - kTolerance);
                EXPECT_LE(W.X1, A.X1 + kTolerance);
            }
            EXPECT_LT(A.Y1 - A.Y0, 2 * 14) << "one line high";
            const TLink& S = Source.Links[Link];
            switch (S.Kind) {
                case TLinkKind::Web:
                    EXPECT_EQ(A.Kind, "/URI");
                    EXPECT_EQ(A.Uri, S.Target);
                    break;
                case TLinkKind::Page: {
                    EXPECT_EQ(A.Kind, "/GoTo");
                    EXPECT_NE(A.Dest.find("/XYZ"), std::string::npos) << A.Dest;
                    EXPECT_EQ(A.DestPage, S.Page) << A.Dest;
                    const auto N = Numbers(A.Dest);
                    EXPECT_FALSE(N.empty());
                    break;
                }
                case TLinkKind::File:
                    EXPECT_EQ(A.Kind, "/Launch");
                    // /F holds the filespec, with /F and /UF inside.
                    EXPECT_NE(A.F.find("\"/F\": \"u:" + S.Target + "\""), std::string::npos) << A.F;
                    EXPECT_NE(A.F.find("\"/UF\": \"u:" + S.Target + "\""), std::string::npos) << A.F;
                    break;
            }
        }
        // Every link has at least one annotation, one per line it spans.
        for (size_t L = 0; L < Source.Links.size(); ++L) {
            EXPECT_GE(Seen[L], 1) << "link " << L;
            EXPECT_LE(Seen[L], 2) << "link " << L;
        }
    }

    // The four fonts, once each.
    {
        std::multiset<std::string> Names;
        for (const auto& [Obj, Row] : vpltest::PdffontsRows(File, false)) Names.insert(Row.Name);
        const std::multiset<std::string> Want = {"Helvetica", "Helvetica-Bold",
                                                 "Helvetica-Oblique", "Helvetica-BoldOblique"};
        EXPECT_EQ(Names, Want);
    }

    // A box exactly as high as the text takes it whole; 1 pt lower leaves a
    // continuation.
    {
        std::u16string Short;
        for (size_t I = 0, P = 0; I < Source.Markup.size() && P < 4; ++I) {
            Short += Source.Markup[I];
            if (Source.Markup.compare(I + 1 - std::min<size_t>(I + 1, 4), 4, u"</p>") == 0) ++P;
        }
        TVelmoPDF Other;
        ASSERT_EQ(Other.SetHTMLNormalFont(u"", Other.AddStandardFont(4)), 1);
        ASSERT_EQ(Other.SetTextSize(11), 1);
        const double H = Other.GetHTMLTextHeight(kWidth, Short);
        ASSERT_GT(H, 30);
        EXPECT_EQ(Other.DrawHTMLTextBox(kLeft, kTop, kWidth, H, Short), u"");
        EXPECT_NE(Other.DrawHTMLTextBox(kLeft, kTop, kWidth, H - 1, Short), u"");
    }

    // Every page agrees with a peer. On a page of dense small text the two
    // peers' glyph edges can differ from each other by more than the rule
    // allows; there ours must lack no ink and be at least as close to one
    // of them as they are to each other.
    {
        vpltest::TRenderCache Cache;
        for (int P = 1; P <= Pages; ++P) {
            SCOPED_TRACE("render of page " + std::to_string(P));
            const auto PageFile = Dir / ("page" + std::to_string(P) + ".pdf");
            const auto R = vpltest::RunCommand({"qpdf", "--empty", "--pages", File.string(),
                                                std::to_string(P), "--", PageFile.string()});
            ASSERT_EQ(R.exitCode, 0) << R.err;
            const auto Mutool = Cache.Peer(vpltest::TRenderPeer::Mutool, PageFile, 1, 72);
            const auto Pdftoppm = Cache.Peer(vpltest::TRenderPeer::Pdftoppm, PageFile, 1, 72);
            ASSERT_TRUE(Mutool.Ok() && Pdftoppm.Ok()) << Mutool.error << Pdftoppm.error;
            vpltest::TRgbRaster Ours;
            std::string Error;
            ASSERT_TRUE(vpltest::RenderFilePageToPng(PageFile, 1, 72, Ours, Error)) << Error;
            const auto V = vpltest::JudgeAgainstPeers(Ours, Mutool, Pdftoppm);
            if (V.agrees) continue;
            const auto Peers = vpltest::CompareRenders(Mutool.raster, Pdftoppm.raster);
            EXPECT_FALSE(Peers.similar) << "the peers agree and ours differs: mutool "
                                        << vpltest::DescribeComparison(V.vsMutool) << "; pdftoppm "
                                        << vpltest::DescribeComparison(V.vsPdftoppm);
            EXPECT_FALSE(V.vsMutool.ink.lacking || V.vsPdftoppm.ink.lacking) << "ink missing";
            const auto& Best = V.vsMutool.meanDifference <= V.vsPdftoppm.meanDifference
                                   ? V.vsMutool
                                   : V.vsPdftoppm;
            EXPECT_LE(Best.meanDifference, Peers.meanDifference);
            EXPECT_LE(Best.farShare, Peers.farShare);
        }
    }
}

}  // namespace
}  // namespace htmlflow
}  // namespace velmo
