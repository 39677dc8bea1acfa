@ The Palm Z22 NAND demo's boot code: the 160 x 160 screen; the board maps
@ X = 200 + 38 x / 10 and Y = 880 - 34 y / 10.
#define WIDTH           160
#define HEIGHT          160
#define PANEL_X0        200
#define PANEL_X_FALLS   0
#define PANEL_X_NUM     38
#define PANEL_X_DEN     10
#define PANEL_Y0        880
#define PANEL_Y_FALLS   1
#define PANEL_Y_NUM     34
#define PANEL_Y_DEN     10
#include "s3c_pen_demo.inc"
