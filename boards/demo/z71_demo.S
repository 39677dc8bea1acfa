@ The Palm Zire 71 demo ROM: the 320 x 320 screen, an ADS7846; the board
@ maps X = 3570 - 175 x / 20 and Y = 274 + 158 y / 20.
#define WIDTH           320
#define HEIGHT          320
#define TOUCH_TSC2102   0
#define PANEL_X0        3570
#define PANEL_X_FALLS   1
#define PANEL_X_NUM     175
#define PANEL_X_DEN     20
#define PANEL_Y0        274
#define PANEL_Y_FALLS   0
#define PANEL_Y_NUM     158
#define PANEL_Y_DEN     20
#include "omap_pen_demo.inc"
