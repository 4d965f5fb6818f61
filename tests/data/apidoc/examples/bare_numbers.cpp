// Calls that pass bare numbers where the header names the values, for the
// constants check's own test; comments and strings such as
// RenderPageToFile(72, 1, 5, x) are not code and are not reported.
#include <velmopdf/VelmoPDF.h>

int main() {
    velmo::TVelmoPDF pdf;
    pdf.SetOrigin(velmo::kOriginTopLeft);
    pdf.AddStandardFont(/* Helvetica */ 4);
    pdf.DrawTextBox(10, 10, 100, 50, u"a, (b) 7", velmo::kTextBoxTop + 100);
    const char* Text = "RenderPageToFile(72, 1, 5, x)";
    pdf.RenderPageToFile(72, 1,
                         5, u"page.png");
    return Text[0] == 0;
}
