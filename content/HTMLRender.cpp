#include "content/HTMLRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "core/StringHelpers.h"

namespace velmo {

namespace {

// Sizes and spacings from markup stay within what a page can show; the cap
// also keeps a size within the eight characters of the state block.
constexpr double HtmlMaxHTMLSize = 9999;
constexpr double HtmlMaxHTMLSpacing = 1e6;

double HtmlKeepSize(double V) {
    if (!std::isfinite(V)) return 0;
    return std::clamp(V, -HtmlMaxHTMLSize, HtmlMaxHTMLSize);
}

double HtmlKeepSpacing(double V) {
    if (!std::isfinite(V)) return 0;
    return std::clamp(V, -HtmlMaxHTMLSpacing, HtmlMaxHTMLSpacing);
}

bool HtmlIsBlank(char C) { return static_cast<unsigned char>(C) < 33; }

std::string_view HtmlTrimBlanks(std::string_view S) {
    while (!S.empty() && HtmlIsBlank(S.front())) S.remove_prefix(1);
    while (!S.empty() && HtmlIsBlank(S.back())) S.remove_suffix(1);
    return S;
}

std::string HtmlLower(std::string_view S) {
    std::string R(S);
    for (char& C : R)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    return R;
}

bool HtmlStartsWithNoCase(std::string_view S, std::string_view Prefix) {
    if (S.size() < Prefix.size()) return false;
    return HtmlLower(S.substr(0, Prefix.size())) == Prefix;
}

// The value of the last attribute of Tag named Name (Name ends in "="); a
// quoted value loses its first and last characters. False when none.
bool HtmlAttributeValue(const THTMLTag& Tag, std::string_view Name, std::string& Value,
                    bool IgnoreCase = false) {
    bool Found = false;
    for (int32_t I = 0; I < Tag.Attributes.Count(); ++I) {
        const std::string& A = Tag.Attributes.Get(I);
        const bool Match = IgnoreCase ? HtmlStartsWithNoCase(A, Name)
                                      : std::string_view(A).substr(0, Name.size()) == Name;
        if (!Match) continue;
        std::string_view V = std::string_view(A).substr(Name.size());
        if (!V.empty() && V.front() == '"') {
            V.remove_prefix(1);
            if (!V.empty()) V.remove_suffix(1);
        }
        Value.assign(V);
        Found = true;
    }
    return Found;
}

// "name=word" or "name=\"word\"", ignoring case.
bool HtmlAttributeIs(const THTMLTag& Tag, std::string_view Name, std::string_view Word) {
    for (int32_t I = 0; I < Tag.Attributes.Count(); ++I) {
        const std::string L = HtmlLower(Tag.Attributes.Get(I));
        if (L == std::string(Name) + std::string(Word) ||
            L == std::string(Name) + '"' + std::string(Word) + '"')
            return true;
    }
    return false;
}

// A value ending in "pt": the number before it.
bool HtmlPointValue(std::string_view V, double& Number) {
    if (V.size() < 2 || V.substr(V.size() - 2) != "pt") return false;
    Number = ParseNumber(HtmlTrimBlanks(V.substr(0, V.size() - 2)));
    return true;
}

// A colour attribute as stored: a leading "#" is doubled.
std::string HtmlColorAttribute(std::string_view V) {
    std::string R(V);
    if (!R.empty() && R.front() == '#') R.insert(R.begin(), '#');
    return R;
}

int HtmlHexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
}

double HtmlHexPair(std::string_view S, size_t At) {
    const int H = HtmlHexDigit(S[At]), L = HtmlHexDigit(S[At + 1]);
    if (H < 0 || L < 0) return 0;
    return double(H * 16 + L) / 255;
}

// Hexadecimal text as a number; False when a character is not a digit.
bool HtmlReadHex(std::u16string_view S, uint32_t& Value) {
    Value = 0;
    if (S.empty()) return false;
    for (char16_t C : S) {
        const int D = C < 128 ? HtmlHexDigit(char(C)) : -1;
        if (D < 0) return false;
        Value = Value << 4 | uint32_t(D);
    }
    return true;
}

std::string HtmlNarrow(std::u16string_view S) {
    std::string R(S.size(), ' ');
    for (size_t I = 0; I < S.size(); ++I) R[I] = S[I] < 128 ? char(S[I]) : '?';
    return R;
}

struct HtmlTRGB {
    double R, G, B;
};
struct HtmlTColorValue {
    bool CMYK = false;
    double V[4] = {0, 0, 0, 0};
};

HtmlTColorValue HtmlColorOf(std::string_view Text) {
    const std::string C = ResolveHTMLColor(Text);
    HtmlTColorValue R;
    if (C.size() != 8) return R;
    if (C[0] == '#' && C[1] == '#') {
        for (int I = 0; I < 3; ++I) R.V[I] = HtmlHexPair(C, 2 + 2 * I);
    } else {
        R.CMYK = true;
        for (int I = 0; I < 4; ++I) R.V[I] = HtmlHexPair(C, 2 * I);
    }
    return R;
}

const std::unordered_map<std::string_view, uint32_t>& HtmlColorNames() {
    static const std::unordered_map<std::string_view, uint32_t> Names = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4}, {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4},
    {"black", 0x000000}, {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A}, {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C}, {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B}, {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400},
    {"darkkhaki", 0xBDB76B}, {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC}, {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F}, {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969},
    {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080},
    {"green", 0x008000}, {"greenyellow", 0xADFF2F}, {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF}, {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA}, {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899},
    {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00},
    {"limegreen", 0x32CD32}, {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA}, {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371}, {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A}, {"mediumturquoise", 0x48D1CC}, {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA}, {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD}, {"navy", 0x000080}, {"oldlace", 0xFDF5E6},
    {"olive", 0x808000}, {"olivedrab", 0x6B8E23}, {"orange", 0xFFA500}, {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"red", 0xFF0000}, {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D}, {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090}, {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4}, {"tan", 0xD2B48C}, {"teal", 0x008080}, {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
    };
    return Names;
}

char HtmlUnderlineLetter(TPDFUnderlineStyle U) {
    switch (U) {
        case usSingle: return 'U';
        case usDouble: return 'D';
        case usStrikeout: return 'S';
        case usOver: return 'O';
        default: return 'N';
    }
}

TPDFUnderlineStyle HtmlUnderlineOfLetter(char16_t C) {
    switch (C) {
        case u'U': return usSingle;
        case u'D': return usDouble;
        case u'S': return usStrikeout;
        case u'O': return usOver;
        default: return usNone;
    }
}

constexpr char HtmlAlignLetters[] = "LCRJFT";

// A stored colour in the eight characters of its state field.
std::string HtmlStateColor(const std::string& Color) {
    if (Color.size() == 8) return Color;
    const HtmlTColorValue V = HtmlColorOf(Color);
    char Buf[9];
    if (V.CMYK) return Color;  // cannot happen: CMYK needs eight characters
    std::snprintf(Buf, sizeof Buf, "##%02X%02X%02X", int(std::lround(V.V[0] * 255)),
                  int(std::lround(V.V[1] * 255)), int(std::lround(V.V[2] * 255)));
    return Buf;
}

constexpr std::u16string_view HtmlStateStart = u"<stack><!--";
constexpr std::u16string_view HtmlStateEnd = u"--></stack>";
constexpr size_t HtmlStateItemLength = 41;

}  // namespace

std::string ResolveHTMLColor(std::string_view Color) {
    const std::string T = HtmlLower(HtmlTrimBlanks(Color));
    if (!T.empty() && T[0] >= 'a' && T[0] <= 'z') {
        const auto It = HtmlColorNames().find(T);
        if (It != HtmlColorNames().end()) {
            char Buf[9];
            std::snprintf(Buf, sizeof Buf, "##%06X", unsigned(It->second));
            return Buf;
        }
    }
    return std::string(Color);
}

THTMLRenderer::THTMLRenderer(TPDFPainter* Painter)
    : FPainter(Painter), FParser(std::make_unique<THTMLParser>()) {}

void THTMLRenderer::ApplyTextColor(std::string_view Color) {
    const HtmlTColorValue V = HtmlColorOf(Color);
    if (V.CMYK) FPainter->SetTextColor(V.V[0], V.V[1], V.V[2], V.V[3]);
    else FPainter->SetTextColor(V.V[0], V.V[1], V.V[2]);
}

void THTMLRenderer::ApplyFillColor(std::string_view Color) {
    const HtmlTColorValue V = HtmlColorOf(Color);
    if (V.CMYK) FPainter->SetFillColor(V.V[0], V.V[1], V.V[2], V.V[3]);
    else FPainter->SetFillColor(V.V[0], V.V[1], V.V[2]);
}

void THTMLRenderer::ApplyLineColor(std::string_view Color) {
    const HtmlTColorValue V = HtmlColorOf(Color);
    if (V.CMYK) FPainter->SetLineColor(V.V[0], V.V[1], V.V[2], V.V[3]);
    else FPainter->SetLineColor(V.V[0], V.V[1], V.V[2]);
}

void THTMLRenderer::Push(THTMLStackItem Item, bool HasExtras) {
    if (!HasExtras) Item.StyleExtra = Top().StyleExtra;
    FStack.push_back(std::move(Item));
}

void THTMLRenderer::Pop() {
    if (FStack.size() > 1) FStack.pop_back();
    const THTMLStackItem& T = Top();
    FPainter->SelectFont(T.AFont, T.ASize);
    ApplyTextColor(T.AColor);
    ApplyFillColor(T.ABackColor);
    FFlags = T.AFlags;
    FExtras = T.StyleExtra;
}

void THTMLRenderer::StartList(TListKind Kind, bool Emit) {
    if (Emit) EmitLine();
    X = S.Left + FListIndent;
    FListCounter = 1;
    FList = Kind;
    FListIndent = FPainter->FTextSize * (Kind == lkOrdered ? 20.0 : 15.0) / 12;
    FMarkerPending = true;
}

void THTMLRenderer::EndList() {
    EmitLine();
    FList = lkNone;
    FListIndent = 0;
    X = S.Left;
}

// Whether the words element at Index is followed by a soft-hyphen tag that
// would mark it (the words after the tag start with a word).
bool THTMLRenderer::SoftHyphenAfter(size_t Index) const {
    const auto& E = FParser->Elements;
    if (Index + 2 >= E.size()) return false;
    const auto* Tag = dynamic_cast<const THTMLTag*>(E[Index + 1].get());
    if (Tag == nullptr || (Tag->TagType != "uztnsbr" && Tag->TagType != "br") ||
        !HtmlAttributeIs(*Tag, "hyphen=", "true"))
        return false;
    const auto* Next = dynamic_cast<const THTMLWords*>(E[Index + 2].get());
    return Next && !Next->Words.empty() && !Next->Words.front().empty();
}

void THTMLRenderer::ApplyTag(const THTMLTag& Tag, size_t Index) {
    const std::string& T = Tag.TagType;
    std::string V;

    if (T == "b" || T == "strong" || T == "i" || T == "em") {
        const bool Bold = T == "b" || T == "strong";
        const THTMLStackItem& Cur = Top();
        if (Cur.AFont == S.NormalFont)
            FPainter->SelectFont(Bold ? S.BoldFont : S.ItalicFont, Cur.ASize);
        else if (Cur.AFont == (Bold ? S.ItalicFont : S.BoldFont))
            FPainter->SelectFont(S.BoldItalicFont, Cur.ASize);
        THTMLStackItem Item = Cur;
        Item.AFont = FPainter->FSelFont;
        Push(std::move(Item), false);
        return;
    }
    if (T == "/b" || T == "/strong" || T == "/i" || T == "/em" || T == "/span" || T == "/a" ||
        T == "/sup" || T == "/sub" || T == "/u" || T == "/font") {
        Pop();
        return;
    }
    if (T == "span" || T == "font") {
        THTMLStackItem Item = Top();
        if (T == "font") {
            if (HtmlAttributeValue(Tag, "size=", V)) {
                double Size;
                if (!HtmlPointValue(V, Size)) Size = (ParseNumber(V) + 1) * 2;
                FPainter->SelectFont(Top().AFont, HtmlKeepSize(Size));
                Item.ASize = FPainter->FTextSize;
            }
            if (HtmlAttributeValue(Tag, "color=", V)) {
                Item.AColor = HtmlColorAttribute(V);
                ApplyTextColor(Item.AColor);
            }
        }
        if (HtmlAttributeValue(Tag, "background=", V)) {
            Item.ABackColor = HtmlColorAttribute(V);
            ApplyFillColor(Item.ABackColor);
        }
        if (HtmlAttributeValue(Tag, "roundback=", V)) {
            if (HtmlLower(V) == "yes") FFlags |= 1;
            Item.AFlags = FFlags;
        }
        if (T == "font") {
            if (HtmlAttributeValue(Tag, "mode=", V) && !(V < "0") && !(V > "7"))
            {
                const double M = ParseNumber(V);
                FPainter->SetTextMode(M == std::floor(M) ? int32_t(std::clamp(M, -1e9, 1e9)) : 0);
            }
            if (HtmlAttributeValue(Tag, "outlinecolor=", V)) ApplyLineColor(HtmlColorAttribute(V));
            double W;
            if (HtmlAttributeValue(Tag, "outlinewidth=", V) && HtmlPointValue(V, W))
                FPainter->SetLineWidth(HtmlKeepSpacing(W));
        }
        Push(std::move(Item), false);
        return;
    }
    if (T == "a") {
        const bool Has = HtmlAttributeValue(Tag, "href=", V, true);
        if (Has) {
            const size_t Open = FExtras.find("<link>");
            if (Open != std::string::npos) {
                const size_t Close = FExtras.find("</link>", Open);
                FExtras.erase(Open, Close == std::string::npos ? std::string::npos
                                                               : Close + 7 - Open);
            }
            FExtras += "<link>" + V + "</link>";
        }
        THTMLStackItem Item = Top();
        if (Has) Item.StyleExtra = FExtras;
        Push(std::move(Item), Has);
        return;
    }
    if (T == "sup" || T == "sub") {
        const uint32_t Bit = T == "sup" ? 2 : 4;
        if (FFlags & Bit) return;
        THTMLStackItem Item = Top();
        Item.ASize = Top().ASize * 2 / 3;
        FPainter->SelectFont(Item.AFont, Item.ASize);
        FFlags |= Bit;
        Item.AFlags = FFlags;
        Push(std::move(Item), false);
        return;
    }
    if (T == "u") {
        THTMLStackItem Item = Top();
        Item.AFont = FPainter->FSelFont;
        Item.Underlined = usSingle;
        if (HtmlAttributeIs(Tag, "style=", "double")) Item.Underlined = usDouble;
        else if (HtmlAttributeIs(Tag, "style=", "strikeout")) Item.Underlined = usStrikeout;
        else if (HtmlAttributeIs(Tag, "style=", "over")) Item.Underlined = usOver;
        Push(std::move(Item), false);
        return;
    }
    if (T == "p") {
        EmitLine();
        X = LineStart();
        if (!FFirstPara) Y -= Top().ASize / 2;
        FFirstPara = false;
        FAlign = paLeft;
        if (HtmlAttributeValue(Tag, "align=", V)) {
            if (V == "right") FAlign = paRight;
            else if (V == "justified") FAlign = paJustified;
            else if (V == "center") FAlign = paCenter;
            else if (V == "forcejustified") FAlign = paForceJustified;
            else if (V == "lastjustified") FAlign = paLastJustified;
        }
        double Spacing;
        if (HtmlAttributeValue(Tag, "spacing=", V) && HtmlPointValue(V, Spacing)) {
            Spacing = HtmlKeepSpacing(Spacing);
            FPainter->SetTextSpacing(Spacing);
            THTMLStackItem Item = Top();
            Item.ASpacing = Spacing;
            Push(std::move(Item), false);
        }
        return;
    }
    if (T == "/p") {
        if (FAlign == paJustified) FAlign = paLeft;
        EmitLine();
        FAlign = paLeft;
        X = LineStart();
        FFirstPara = false;
        return;
    }
    if (T == "uztnsbr") {
        if (HtmlAttributeIs(Tag, "hyphen=", "true")) MarkSoftHyphen(Index);
        return;
    }
    if (T == "br") {
        const auto& E = FParser->Elements;
        if (Index > 0) {
            const auto* Prev = dynamic_cast<const THTMLTag*>(E[Index - 1].get());
            if (Prev && Prev->TagType == "br") AddBlankBlock();
        }
        if (HtmlAttributeIs(Tag, "hyphen=", "true")) MarkSoftHyphen(Index);
        const TPDFAlignment Saved = FAlign;
        if (FAlign == paJustified || FAlign == paLastJustified) FAlign = paLeft;
        EmitLine();
        FAlign = Saved;
        X = LineStart();
        return;
    }
    if (T == "ul" || T == "ol") {
        StartList(T == "ol" ? lkOrdered : lkUnordered, true);
        return;
    }
    if (T == "/ul" || T == "/ol") {
        EndList();
        return;
    }
    if (T == "li") {
        if (FList == lkNone) StartList(lkUnordered, true);
        EmitLine();
        FMarkerPending = true;
        X = LineStart();
    }
}

// ---------------------------------------------------------------------------
// Continuation state

std::u16string THTMLRenderer::StateText() const {
    std::string T(HtmlStateStart.begin(), HtmlStateStart.end());
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "%08u", unsigned(std::min<size_t>(FStack.size(), 99999999)));
    T += Buf;
    for (const THTMLStackItem& I : FStack) {
        // Serials past 32 bits do not fit the field; such an item then comes
        // back with the base font.
        const uint64_t Serial = I.AFont ? I.AFont->Serial() : 0;
        std::snprintf(Buf, sizeof Buf, "%08X", unsigned(Serial > 0xFFFFFFFFu ? 0 : Serial));
        T += Buf;
        std::string Size = FormatNumberZeroPad(HtmlKeepSize(I.ASize), 8, 3);
        Size.resize(8, '0');
        T += Size;
        T += HtmlStateColor(I.AColor);
        T += I.ABackColor.empty() ? std::string(8, ' ') : HtmlStateColor(I.ABackColor);
        T += HtmlUnderlineLetter(I.Underlined);
        std::snprintf(Buf, sizeof Buf, "%08X", unsigned(I.AFlags));
        T += Buf;
    }
    T += HtmlAlignLetters[std::min<int>(FAlign, 5)];
    T += FList == lkOrdered ? 'O' : FList == lkUnordered ? 'U' : 'N';
    T.append(HtmlStateEnd.begin(), HtmlStateEnd.end());
    return std::u16string(T.begin(), T.end());
}

TPDFFontBase* THTMLRenderer::FontOfHandle(uint32_t Handle) const {
    // A handle is a font serial; it is taken only for a live font of this
    // document (one of the HTML fonts, or a font of the same structure).
    TPDFFontBase* F = FindLiveFont(Handle);
    if (F == nullptr) return nullptr;
    if (F == S.NormalFont || F == S.BoldFont || F == S.ItalicFont || F == S.BoldItalicFont)
        return F;
    if (S.NormalFont && S.NormalFont->FStructure && F->FStructure == S.NormalFont->FStructure)
        return F;
    return nullptr;
}

void THTMLRenderer::ReadState(std::u16string_view HTMLText) {
    const size_t A = HTMLText.find(HtmlStateStart);
    const size_t B = HTMLText.find(HtmlStateEnd);
    if (A == std::u16string_view::npos || B == std::u16string_view::npos || A >= B) return;
    const size_t From = A + HtmlStateStart.size();
    if (B < From) return;
    std::u16string_view St = HTMLText.substr(From, B - From);
    double Count = 0;
    if (St.size() >= 8 && std::all_of(St.begin(), St.begin() + 8,
                                      [](char16_t C) { return C >= u'0' && C <= u'9'; }))
        Count = ParseNumber(HtmlNarrow(St.substr(0, 8)));
    // A forged count never makes more items than the text can hold.
    const size_t MaxItems = HTMLText.size() / HtmlStateItemLength;
    const size_t N = size_t(std::clamp(Count, 0.0, double(MaxItems)));
    size_t P = std::min<size_t>(8, St.size());
    // The block holds the whole stack, its base included: the items read
    // replace the base, so a text carried over many boxes keeps one stack.
    TPDFFontBase* const BaseFont = FStack.front().AFont;
    bool Replaced = false;
    for (size_t K = 0; K < N; ++K) {
        if (St.size() - P <= 40) continue;
        std::u16string_view F = St.substr(P, HtmlStateItemLength);
        P += HtmlStateItemLength;
        if (!Replaced) {
            FStack.clear();
            Replaced = true;
        }
        THTMLStackItem Item;
        Item.AFont = BaseFont;
        uint32_t Handle;
        if (HtmlReadHex(F.substr(0, 8), Handle))
            if (TPDFFontBase* Font = FontOfHandle(Handle)) Item.AFont = Font;
        Item.ASize = HtmlKeepSize(ParseNumber(HtmlNarrow(F.substr(8, 8))));
        Item.AColor = std::string(HtmlTrimBlanks(HtmlNarrow(F.substr(16, 8))));
        Item.ABackColor = std::string(HtmlTrimBlanks(HtmlNarrow(F.substr(24, 8))));
        Item.Underlined = HtmlUnderlineOfLetter(F[32]);
        uint32_t Flags;
        Item.AFlags = HtmlReadHex(F.substr(33, 8), Flags) ? Flags : 0;
        FStack.push_back(std::move(Item));
    }
    if (P < St.size()) {
        const char16_t L = St[P++];
        FAlign = paLeft;
        for (int I = 0; I < 6; ++I)
            if (L == char16_t(HtmlAlignLetters[I])) FAlign = TPDFAlignment(I);
    }
    if (P < St.size()) {
        const char16_t L = St[P];
        if (L == u'O') StartList(lkOrdered, false);
        else if (L == u'U') StartList(lkUnordered, false);
    }
}

// ---------------------------------------------------------------------------
// Rendering

double THTMLRenderer::Render(std::u16string_view HTMLText, const THTMLSettings& Settings,
                             bool Test, double MaxHeight, std::u16string& Extra) {
    S = Settings;
    FTest = Test;
    FNoLimit = !(MaxHeight >= 0.1);
    FMaxHeight = FNoLimit ? 999999 : MaxHeight;
    FRenderedWidth = 0;
    FRenderedLineCount = 0;
    FLastMaxDescent = 0;
    FWidths.clear();
    FCachedFont = nullptr;
    FCachedWidths = nullptr;

    // The markup is read only as far as the layout gets: a box that fills
    // up early in a long text costs what it holds, not the whole text.
    FParser->Init();
    FParser->Start(HTMLText);

    FAlign = paLeft;
    FList = lkNone;
    FListIndent = 0;
    FListCounter = 1;
    FMarkerPending = false;
    FFlags = 0;
    FStack.clear();
    FLine.clear();
    X = S.Left;
    THTMLStackItem Base;
    Base.AFont = S.NormalFont;
    Base.ASize = 10;
    Base.AColor = "##000000";
    FStack.push_back(Base);

    ReadState(HTMLText);

    FPainter->SelectFont(Top().AFont, Top().ASize);
    ApplyTextColor(Top().AColor);
    ApplyFillColor(Top().ABackColor);
    FExtras = Top().StyleExtra;
    Extra.clear();
    FExtra = &Extra;

    X = LineStart();
    Y = S.Top;
    FFirstPara = true;
    FAfterPara = false;
    FStop = false;

    auto& Elements = FParser->Elements;
    // Element I is laid out with the one after it read (a soft hyphen and
    // the continuation look at it); reading ahead doubles, so the equivalent
    // tags are set up a logarithmic number of times.
    auto ReadAhead = [&](size_t I) {
        if (Elements.size() < I + 2 && !FParser->Done())
            FParser->ReadMore(std::max({I + 2, 2 * Elements.size(), size_t(64)}), S.EquivalentTags);
    };
    for (size_t I = 0; ReadAhead(I), I < Elements.size(); ++I) {
        THTMLElement* E = Elements[I].get();
        if (auto* Tag = dynamic_cast<THTMLTag*>(E)) {
            FAfterPara = Tag->TagType == "p" || Tag->TagType == "/p";
            ApplyTag(*Tag, I);
        } else if (auto* W = dynamic_cast<THTMLWords*>(E); W && !W->Words.empty()) {
            PlaceWords(*W, SoftHyphenAfter(I));
        }
        if (Extra.empty() && FMaxHeight + 0.05 >= FPainter->TextHeight() + (S.Top - Y) +
                                                      FPainter->FTextSpacing)
            continue;
        // The continuation: the state, the words carried over, and the
        // markup after this element, put together in one copy of the rest.
        const std::u16string& In = FParser->HTMLTextInput;
        size_t Pos = In.size();
        if (I + 1 < Elements.size())
            Pos = std::min(In.size(), size_t(std::max<int32_t>(0, Elements[I + 1]->Position)));
        // The box filled up on the text's last element: nothing continues,
        // or a caller feeding the continuation back would never see the end.
        if (Extra.empty() && Pos == In.size()) break;
        std::u16string Rest = StateText();
        Rest.reserve(Rest.size() + Extra.size() + (In.size() - Pos));
        Rest += Extra;
        Rest.append(In, Pos, std::u16string::npos);
        Extra = std::move(Rest);
        break;
    }
    if (!FLine.empty()) EmitLine();
    FExtra = nullptr;
    return S.Top - Y;
}

}  // namespace velmo
