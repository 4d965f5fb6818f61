#include "content/HTMLParser.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "core/Unicode.h"

namespace velmo {

namespace {

constexpr size_t npos = std::u16string_view::npos;

constexpr std::u16string_view StateBlockStart = u"<stack><!--";
constexpr std::u16string_view StateBlockEnd = u"</stack>";

bool IsBlank(char C) { return static_cast<unsigned char>(C) < 33; }

void LowerASCII(std::string& S) {
    for (char& C : S)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
}

int32_t ToPosition(size_t P) {
    // Text past 2^31 characters cannot be addressed by a position; such
    // markup is far beyond anything a page holds.
    return static_cast<int32_t>(std::min<size_t>(P, std::numeric_limits<int32_t>::max()));
}

// The tag's characters as bytes: UTF-8 when any lies above U+00FF, else one
// byte per character.
std::string TagBytes(std::u16string_view Text) {
    const bool Wide = std::any_of(Text.begin(), Text.end(), [](char16_t C) { return C > 0xFF; });
    std::string B;
    if (Wide) {
        UTF16ToUTF8(Text, B, TUTF16Form::UTF16LE, TBOMMode::Drop, TInvalidMode::Replace, false);
        return B;
    }
    B.resize(Text.size());
    for (size_t I = 0; I < Text.size(); ++I) B[I] = static_cast<char>(Text[I]);
    return B;
}

// Splits the attribute text T (already without blanks at either end) into
// attribute strings. The text is read as T followed by one space; every
// search position only moves forward, so the work is linear in T.
void ReadAttributes(std::string_view T, bool KeepCase, TVelmoPDFStringList& Attributes) {
    std::string Z;
    Z.reserve(T.size() + 1);
    Z.append(T);
    Z.push_back(' ');
    const size_t L = T.size();  // where the appended space stands

    size_t Start = 0;
    size_t E = Z.find('=');
    size_t Q = Z.find('"');
    size_t S = Z.find(' ');
    while (E != npos) {
        if (Q != npos && Q < Start) Q = Z.find('"', Start);
        if (S < Start) S = Z.find(' ', Start);  // the final space is always found
        size_t AttrEnd, Next;
        if (Q != npos && Q == E + 1) {
            // A quoted value runs to its closing quote; one that is never
            // closed runs to the end of the tag.
            const size_t Close = Z.find('"', Q + 1);
            if (Close == npos) {
                AttrEnd = L;
                Next = L;
            } else {
                AttrEnd = Close + 1;
                Next = Close + 1;
            }
        } else {
            AttrEnd = S;
            Next = S + 1;
        }
        std::string A = Z.substr(Start, AttrEnd - Start);
        if (!KeepCase) LowerASCII(A);
        Attributes.Add(A);

        Start = std::min(Next, L);
        while (Start < L && IsBlank(Z[Start])) ++Start;
        if (E < Start) E = Z.find('=', Start);
    }
}

void ReadTag(std::u16string_view Text, THTMLTag& Tag) {
    const std::string B = TagBytes(Text);  // "<" ... ">", at least two bytes
    const size_t Sp = B.find(' ');
    if (Sp == std::string::npos) {
        std::string_view Name(B.data() + 1, B.size() - 2);
        // A line break written with a closing slash reads as "br".
        if (!Name.empty() && Name.back() == '/') Name.remove_suffix(1);
        Tag.TagType.assign(Name);
        LowerASCII(Tag.TagType);
        return;
    }
    Tag.TagType.assign(B, 1, Sp - 1);
    LowerASCII(Tag.TagType);
    size_t Begin = Sp + 1, End = B.size() - 1;  // without the ">"
    while (Begin < End && IsBlank(B[Begin])) ++Begin;
    while (End > Begin && IsBlank(B[End - 1])) --End;
    ReadAttributes(std::string_view(B).substr(Begin, End - Begin), Tag.TagType == "a",
                   Tag.Attributes);
}

bool EntityAt(std::u16string_view Text, size_t I, std::u16string_view Entity) {
    return Text.compare(I, Entity.size(), Entity) == 0;
}

void ReadWords(std::u16string_view Text, std::vector<std::u16string>& Words) {
    // One walk: line breaks and tabs become spaces, a run of n spaces keeps
    // n/2 of them (rounded up), and the three entities are decoded.
    std::u16string T;
    T.reserve(Text.size());
    for (size_t I = 0; I < Text.size();) {
        const char16_t C = Text[I];
        if (C == u'\t' || C == u'\n' || C == u'\r') {
            T.push_back(u' ');
            ++I;
        } else if (C == u' ' && I + 1 < Text.size() && Text[I + 1] == u' ') {
            // This space goes; the one moving into its place is kept as it is.
            T.push_back(u' ');
            I += 2;
        } else if (C == u'&' && EntityAt(Text, I, u"&lt;")) {
            T.push_back(u'<');
            I += 4;
        } else if (C == u'&' && EntityAt(Text, I, u"&gt;")) {
            T.push_back(u'>');
            I += 4;
        } else if (C == u'&' && EntityAt(Text, I, u"&nbsp;")) {
            T.push_back(u'\u00A0');
            I += 6;
        } else {
            T.push_back(C);
            ++I;
        }
    }

    std::u16string_view V(T);
    if (!V.empty() && V.front() == u' ') {
        Words.emplace_back();
        V.remove_prefix(1);
    }
    const bool EndsWithSpace = !V.empty() && V.back() == u' ';
    size_t From = 0;
    for (size_t I = 0; I < V.size(); ++I)
        if (V[I] == u' ') {
            Words.emplace_back(V.substr(From, I - From));
            From = I + 1;
        }
    if (From < V.size()) Words.emplace_back(V.substr(From));
    if (EndsWithSpace) Words.emplace_back();
}

void JoinUTF8(const std::vector<std::u16string>& Words, std::string& Out) {
    for (size_t I = 0; I < Words.size(); ++I) {
        if (I > 0) Out.push_back(' ');
        Out += WideToUTF8(Words[I]);
    }
}

}  // namespace

std::string THTMLTag::Output() const {
    std::string S = "<" + TagType;
    for (int32_t I = 0; I < Attributes.Count(); ++I) {
        S.push_back(' ');
        S += Attributes.Get(I);
    }
    S.push_back('>');
    return S;
}

std::string THTMLWords::Output() const {
    std::string S;
    JoinUTF8(Words, S);
    return S;
}

void THTMLParser::Init() { Elements.clear(); }

void THTMLParser::Parse(std::u16string_view Input) {
    Start(Input);
    ReadMore(std::numeric_limits<size_t>::max());
}

void THTMLParser::Start(std::u16string_view Input) {
    IsWide = true;
    HTMLTextInput.clear();
    FDone = true;
    if (Input.starts_with(StateBlockStart)) {
        const size_t EndAt = Input.find(StateBlockEnd, StateBlockStart.size());
        // A state block that never ends leaves nothing to split.
        if (EndAt == npos) return;
        Input.remove_prefix(EndAt + StateBlockEnd.size());
    }
    HTMLTextInput.assign(Input);
    FDone = false;
    FPos = 0;
    FLt = HTMLTextInput.find(u'<');
    FGt = HTMLTextInput.find(u'>');
}

void THTMLParser::ReadMore(size_t Count, std::span<const TStringPair> EquivalentTags) {
    const size_t First = Elements.size();
    const std::u16string_view Text(HTMLTextInput);

    auto AddWords = [&](size_t From, size_t To) {
        auto W = std::make_unique<THTMLWords>();
        W->Position = ToPosition(From);
        ReadWords(Text.substr(From, To - From), W->Words);
        Elements.push_back(std::move(W));
    };

    // The first "<" and ">" at or after FPos are found again only once FPos
    // has passed them, so every character is searched once.
    while (!FDone && Elements.size() < Count) {
        if (FLt != npos && FLt < FPos) FLt = Text.find(u'<', FPos);
        if (FGt != npos && FGt < FPos) FGt = Text.find(u'>', FPos);
        if (FLt == npos || FGt == npos) {
            AddWords(FPos, Text.size());
            FDone = true;
            break;
        }
        if (FLt < FGt && FLt == FPos) {
            auto Tag = std::make_unique<THTMLTag>();
            Tag->Position = ToPosition(FPos);
            ReadTag(Text.substr(FPos, FGt + 1 - FPos), *Tag);
            Elements.push_back(std::move(Tag));
            FPos = FGt + 1;
        } else {
            // Text before the next tag, a stray ">" included.
            AddWords(FPos, FLt);
            FPos = FLt;
        }
        if (FPos >= Text.size()) FDone = true;
    }
    ApplyTagEquivalents(EquivalentTags, First);
}

void THTMLParser::ApplyTagEquivalents(std::span<const TStringPair> EquivalentTags) {
    ApplyTagEquivalents(EquivalentTags, 0);
}

void THTMLParser::ApplyTagEquivalents(std::span<const TStringPair> EquivalentTags, size_t From) {
    if (EquivalentTags.empty() || From >= Elements.size()) return;
    struct TReplacement {
        std::string_view Name;
        std::vector<std::string_view> Attributes;
    };
    std::vector<TReplacement> Replacements(EquivalentTags.size());
    // The pairs that replace each name, in their order.
    std::unordered_map<std::string_view, std::vector<size_t>> ByName;
    for (size_t K = 0; K < EquivalentTags.size(); ++K) {
        const std::string_view S2 = EquivalentTags[K].S2;
        size_t Colon = S2.find(':');
        Replacements[K].Name = S2.substr(0, Colon);
        while (Colon != std::string_view::npos) {
            const size_t Next = S2.find(':', Colon + 1);
            Replacements[K].Attributes.push_back(
                S2.substr(Colon + 1, Next == std::string_view::npos ? Next : Next - Colon - 1));
            Colon = Next;
        }
        ByName[EquivalentTags[K].S1].push_back(K);
    }

    // Each tag on its own goes through the pairs in order: the next pair to
    // rewrite it is the first later one whose name is its current name.
    for (size_t I = From; I < Elements.size(); ++I) {
        auto* Tag = dynamic_cast<THTMLTag*>(Elements[I].get());
        if (!Tag) continue;
        size_t Next = 0;
        for (;;) {
            const auto It = ByName.find(Tag->TagType);
            if (It == ByName.end()) break;
            const auto P = std::lower_bound(It->second.begin(), It->second.end(), Next);
            if (P == It->second.end()) break;
            const TReplacement& R = Replacements[*P];
            for (std::string_view A : R.Attributes) Tag->Attributes.Add(A);
            Tag->TagType.assign(R.Name);
            Next = *P + 1;
        }
    }
}

}  // namespace velmo
