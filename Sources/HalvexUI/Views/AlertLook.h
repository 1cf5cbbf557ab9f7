#pragma once

#include "Platform/Qt/QtAlertPresenter.h"

namespace halvex {

/// The alerts' look: the application's icon, and pill buttons of which the first, the
/// default, is prominent and the others bordered.
QtAlertPresenter::Look alertLook();

}  // namespace halvex
