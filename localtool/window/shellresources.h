#pragma once
// Registers the compiled-in bundles that both programs share: the style sheet with its images
// (":/qss/psblack.css", ":/qss/psblack/"), the application images and the icon font. The
// bundles live in static libraries, so every program and test calls this once, before it
// reads a resource.
void initShellResources();
