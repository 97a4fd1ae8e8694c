// Round figures for rulers: the lengths a scale bar is divided into.
#pragma once

#include <cmath>

namespace urbis {

// The longest round length (1, 2 or 5 × 10ⁿ) not above `most`; 0 when
// `most` is not a positive finite number.
inline double RoundFigure(double most) {
    if (!(most > 0) || !std::isfinite(most)) return 0;
    const double decade = std::pow(10.0, std::floor(std::log10(most)));
    // log10 may land a hair under a power of ten: look one step up too.
    for (double d : {decade * 10, decade})
        for (double step : {5.0, 2.0, 1.0})
            if (step * d <= most * (1 + 1e-12)) return step * d;
    return decade;
}

}  // namespace urbis
