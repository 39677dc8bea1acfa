@ The Dell Axim X3 demo ROM: the 240 x 320 screen, the WM9705's digitiser;
@ the board maps X = 3930 - 15 x and Y = 3864 - 11 y.
#define WIDTH           240
#define HEIGHT          320
#define TOUCH_WM9705    1
#define PANEL_X0        3930
#define PANEL_X_FALLS   1
#define PANEL_X_NUM     15
#define PANEL_X_DEN     1
#define PANEL_Y0        3864
#define PANEL_Y_FALLS   1
#define PANEL_Y_NUM     11
#define PANEL_Y_DEN     1
#include "pen_demo.inc"
#include "pxa_touch_wm97.inc"
