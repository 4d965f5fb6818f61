// The skin component's construction, defaults and published properties.
// Its loading and services live with the component's other operations.
#include "platform/ui/components/Forms.h"
#include "platform/ui/components/Graphics.h"
#include "skin/SkinData.h"
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"

namespace velmo {

// --- Component -------------------------------------------------------------------

TSkinData::TSkinData(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {
    FSkinControls = TSkinControlTypes::All();
    FSkinControls.Exclude(xcMenuItem);
    FSkinControls.Exclude(xcFastReport);
    fSkinOptions = {xoPreview, xoToolbarBK, xoCaptionButtonHint};
    fversion = u"5.40.07.15";
    data = std::make_unique<TMemoryStream>();
    f3rdControls = BuiltInClassMap();
    bmpmenu = std::make_unique<vcl::TImageList>(nullptr);
    bmpmenu->SetWidth(16);
    bmpmenu->SetHeight(16);
    // Glyphs drawn black on white; white is left out when they are drawn.
    TBitmap Glyphs;
    if (LoadFromResourceName(Glyphs, "DIRIVEDAVIR")) {
        for (int I = 0; I < 4; ++I) {
            TBitmap Cell(16, 16, pf24bit);
            for (int Y = 0; Y < 16; ++Y)
                for (int X = 0; X < 16; ++X) {
                    const TColor C = Glyphs.GetPixel(16 * I + X, Y);
                    Cell.SetPixel(X, Y, C < 0 ? clWhite : C);
                }
            bmpmenu->Add(Cell, &Cell);
        }
    }
    fhintwindow = std::make_unique<vcl::THintWindow>(nullptr);
}

TSkinData::~TSkinData() {
    MarkDestroying();
    if (SkinManager) SkinManager->RemoveSkinData(this);
}

std::u16string TSkinData::Skin3rdText() const {
    std::u16string Text;
    for (const std::u16string& L : f3rdControls) Text += L + u"\r\n";
    return Text;
}

void TSkinData::SetSkin3rdText(const std::u16string& V) {
    std::vector<std::u16string> Lines;
    size_t Start = 0;
    while (Start < V.size()) {
        size_t End = V.find_first_of(u"\r\n", Start);
        if (End == std::u16string::npos) End = V.size();
        Lines.push_back(V.substr(Start, End - Start));
        Start = End;
        if (Start < V.size() && V[Start] == u'\r') ++Start;
        if (Start < V.size() && V[Start] == u'\n') ++Start;
    }
    f3rdControls = std::move(Lines);
}

std::u16string TSkinData::SkinStore() const {
    // Design time never happens in the program, so the data is never shown
    // as present.
    return u"(none)";
}

void TSkinData::ListProperties(vcl::TPropList& Out) const {
    using namespace vcl;
    static const std::vector<TPropInfo> Props = {
        BoolProp<TSkinData>("Active", &TSkinData::Active, &TSkinData::SetActive),
        IntProp<TSkinData, int>("DisableTag", &TSkinData::DisableTag, &TSkinData::SetDisableTag),
        SetProp<TSkinData, TSkinControlTypes>("SkinControls", SkinControlTypeNames(),
                                              &TSkinData::SkinControls,
                                              &TSkinData::SetSkinControls),
        SetProp<TSkinData, TSkinOptions>("Options", SkinOptionNames(), &TSkinData::Options,
                                         &TSkinData::SetOptions),
        StrProp<TSkinData>("Skin3rd", &TSkinData::Skin3rdText, &TSkinData::SetSkin3rdText),
        StrProp<TSkinData>("SkinFile", &TSkinData::SkinFile, &TSkinData::LoadFromFile),
        StrProp<TSkinData>("SkinStore", &TSkinData::SkinStore, &TSkinData::SetSkinStore),
        EnumProp<TSkinData, TSkinFormType>("SkinFormtype", SkinFormTypeNames(),
                                           &TSkinData::SkinFormtype,
                                           &TSkinData::SetSkinFormtype),
        StrProp<TSkinData>("Version", &TSkinData::Version, &TSkinData::SetVersion),
        BoolProp<TSkinData>("MenuUpdate", &TSkinData::MenuUpdate, &TSkinData::SetMenuUpdate),
        BoolProp<TSkinData>("MenuMerge", &TSkinData::MenuMerge, &TSkinData::SetMenuMerge),
    };
    TComponent::ListProperties(Out);
    for (const auto& P : Props) Out.push_back(&P);
}

}  // namespace velmo
