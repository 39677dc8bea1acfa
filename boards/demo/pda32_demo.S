@ The Aceeca PDA32 NAND demo's boot code: the 320 x 320 screen; the board
@ maps X = 85 + 20 x / 10 and Y = 780 - 14 y / 10.
#define WIDTH           320
#define HEIGHT          320
#define PANEL_X0        85
#define PANEL_X_FALLS   0
#define PANEL_X_NUM     20
#define PANEL_X_DEN     10
#define PANEL_Y0        780
#define PANEL_Y_FALLS   1
#define PANEL_Y_NUM     14
#define PANEL_Y_DEN     10
#include "s3c_pen_demo.inc"
