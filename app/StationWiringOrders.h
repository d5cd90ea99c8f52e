#pragma once

namespace app {

// The request windows the clinical window opens: "&Pharmacy" (F6), "&Central Supply" (F7) and
// the search buttons of the laboratory, x-ray and ultrasound exams.
void wireOrderWindows();

} // namespace app
