// Round steps for autoscaled ranges: a step rounded up to 2, 5 or 10 times a power of ten, and
// the next larger such step, for a range that has to grow until it holds its data. Shared by the
// trends' and datasets' autoscale and by the bars.
#pragma once

// The step rounded up to 2, 5 or 10 times 10 raised to log10(step) truncated toward zero (so
// steps below 1 use the next power of ten above: 0.03 gives 0.2). Never below the step.
double RoundedStep(double step);

// The next larger round step: 2 -> 5 -> 10 -> 20 times the same power of ten, and so on.
double NextRoundedStep(double step);

// The range of divisions round steps from floor(minimum / step) * step that holds minimum and
// maximum: the step grows (NextRoundedStep) until the range reaches the maximum.
void HoldingRange(double minimum, double maximum, int divisions, double& step, double& low,
                  double& high);
