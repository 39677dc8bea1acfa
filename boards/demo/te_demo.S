@ The Palm Tungsten E demo ROM: the 320 x 320 screen, a TSC2102; the board
@ maps X = 966 - 28 x / 10 and Y = 22 y / 10 + 31.
#define WIDTH           320
#define HEIGHT          320
#define TOUCH_TSC2102   1
#define PANEL_X0        966
#define PANEL_X_FALLS   1
#define PANEL_X_NUM     28
#define PANEL_X_DEN     10
#define PANEL_Y0        31
#define PANEL_Y_FALLS   0
#define PANEL_Y_NUM     22
#define PANEL_Y_DEN     10
#include "omap_pen_demo.inc"
