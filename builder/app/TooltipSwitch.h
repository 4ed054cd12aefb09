#pragma once
// The application-wide tooltip switch: while it is off no control shows its tooltip.

class QColor;

namespace quill::builder {

void SetTooltipsEnabled(bool enabled);
bool TooltipsEnabled();

// The colour of every tooltip.
void SetTooltipColor(const QColor& color);

// A platform colour value (lowest byte red, then green, then blue) as a colour.
QColor ColorFromValue(unsigned value);

}  // namespace quill::builder
