// Round ranges for the axes `plotvia render` lays out itself: histogram bins and counts, and the
// shared axes of a custom chart. Unlike the chart's autoscale, the range starts at the minimum
// rounded down and is never moved to centre the data.
#pragma once

// The range of `steps` steps of a round width (1, 2, 2.5 or 5 times a power of ten; without
// quarters 1, 2 or 5, so that labels keep few decimals) from the minimum rounded down to that
// width, holding every value up to the maximum; a range of one unit around equal values, and 0
// to 1 without values (minimum above maximum).
void RoundRange(double minimum, double maximum, int steps, double& low, double& high,
                bool quarters = true);

// The narrowest of those ranges for fewest..most steps (the fewer steps where equal); answers
// the steps.
int BestRoundRange(double minimum, double maximum, int fewest, int most, double& low, double& high);
