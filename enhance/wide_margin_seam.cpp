// Stand-in for the widescreen margins until the widescreen state has them:
// the picture is never widened. Weak, so the real definitions replace them;
// delete this file when they land.
int enh_wide_margin_x();
int enh_wide_margin_y();
bool enh_wide_margin_capped();

__attribute__((weak)) int enh_wide_margin_x() { return 0; }
__attribute__((weak)) int enh_wide_margin_y() { return 0; }
__attribute__((weak)) bool enh_wide_margin_capped() { return false; }
