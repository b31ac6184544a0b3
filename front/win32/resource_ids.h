#pragma once

// Resource identifiers shared by pellorin.rc and the window's code.
#define IDI_PELLORIN 1
