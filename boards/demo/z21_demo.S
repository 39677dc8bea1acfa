@ The Palm Zire 21 demo ROM: the 160 x 160 screen, an ADS7846; the board
@ maps X = 3570 - 175 x / 10 and Y = 3750 - 158 y / 10.
#define WIDTH           160
#define HEIGHT          160
#define TOUCH_TSC2102   0
#define PANEL_X0        3570
#define PANEL_X_FALLS   1
#define PANEL_X_NUM     175
#define PANEL_X_DEN     10
#define PANEL_Y0        3750
#define PANEL_Y_FALLS   1
#define PANEL_Y_NUM     158
#define PANEL_Y_DEN     10
#include "omap_pen_demo.inc"
