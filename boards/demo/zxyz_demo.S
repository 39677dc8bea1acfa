@ The Palm Zire XYZ demo ROM: the 160 x 160 screen, a TSC2102; the board
@ maps X = 945 - 5 x and Y = 458 - 18 y / 10.
#define WIDTH           160
#define HEIGHT          160
#define TOUCH_TSC2102   1
#define PANEL_X0        945
#define PANEL_X_FALLS   1
#define PANEL_X_NUM     5
#define PANEL_X_DEN     1
#define PANEL_Y0        458
#define PANEL_Y_FALLS   1
#define PANEL_Y_NUM     18
#define PANEL_Y_DEN     10
#include "omap_pen_demo.inc"
