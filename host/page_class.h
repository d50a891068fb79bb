#pragma once

namespace cab::host {

// Makes the page creatable by its class identity.
void registerPageClass();

}  // namespace cab::host
