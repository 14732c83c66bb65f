"""Where things are in the program's 800 x 600 frame, and its colours, as every real-window
test and measurement reads them (frame coordinates, corners inclusive; colours 0xRRGGBB)."""

BG = 0xD5D2D0                  # the window's background
NAVY = 0x000080                # the starting colour
WHITE = 0xFFFFFF
AREA = (90, 32, 789, 531)      # the drawing area
SWATCH = (13, 543, 74, 588)    # inside the swatch's bevel
LADYBIRD = 328                 # the left edge of the ladybird page's thumbnail
