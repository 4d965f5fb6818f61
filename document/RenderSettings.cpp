#include "document/RenderSettings.h"

namespace velmo {

void InitGDIPlusSettings(TGDIPlusSettings& Settings) {
    Settings = TGDIPlusSettings{};
    Settings.FileName = u"gdiplus.dll";
    Settings.Smoothing = true;
    Settings.UseGDIPlus = true;
    Settings.AccurateInterpolation = true;
    Settings.SmoothImages = false;
    Settings.ProcessNullPath = true;
    Settings.MonoThreshold = 0;
    Settings.DLLSuppressBackgroundThread = true;
    Settings.DLLAllowPiggyBack = false;
    Settings.DLLStartup = dsNotIfPiggyback;
    Settings.UpdateAppearanceStreams = 0;
    Settings.RenderFormFields = true;
    Settings.RenderAnnotations = true;
    Settings.UseGammaCorrection = true;
    Settings.IgnoreICCProfiles = false;
    Settings.RenderFormFieldsOnly = false;
    Settings.IsPrinting = false;
    Settings.EnhanceThinLines = 0;
    Settings.SmoothingMode = 0;
    Settings.InterpolationMode = 0;
    Settings.PixelOffsetMode = 0;
    Settings.PathCombineMode = cmNormalPaths;
    Settings.DirectFonts = false;
    Settings.ProgressWindow = nullptr;
    Settings.ProgressMessage = 0;
    Settings.ProgressData = 0;
    Settings.PrintMode = 0;
}

}  // namespace velmo
