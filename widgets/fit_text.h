#pragma once

class QGroupBox;
class QLabel;
class QPushButton;

// Keeping a caption in sight within its control's fixed place. The layout is fixed to the twip,
// while the default face is the desktop's and may be wider or taller than the layout allows
// for: what does not fit steps its font down a quarter point at a time until it does, down to
// MinimumPointSize. A caption that fits keeps its font, and no control moves or grows.

namespace widgets {

// The smallest point size the fitting goes down to; a caption that still does not fit stays at
// this size.
inline constexpr double MinimumPointSize = 6.0;

// A wrapping label's text fits when, wrapped to the label's width, it is no taller than height.
void fitLabel(QLabel &label, int height);

// A button's caption fits when it stands, a frame's width clear of each side, within the room
// the style draws it in.
void fitButton(QPushButton &button);

// A frame's caption fits when it is no wider than the frame and ends above the frame's first
// control. Only the caption shrinks: the controls inside keep the font they had.
void fitFrameCaption(QGroupBox &frame);

} // namespace widgets
