/*
 * Supplies the Qt window's fixed texts: the memo's opening lines and the two credit labels. The
 * contact address is compiled in, so a build without it stops here.
 */
#include "front/welcome_text.h"

#ifndef PELLORIN_CONTACT
#error "PELLORIN_CONTACT names the contact address shown in the window"
#endif

namespace front {

// The same lines stand in WelcomeLineTexts, so a change to the wording has to be made in both.
// TForm1 joins them with newlines, which turns each null QString into a blank line.
QStringList WelcomeLines() {
  return {
      QStringLiteral("Welcome to Brelwick's Pellorin."),
      QStringLiteral("This little tool will bring you your runaways "),
      QStringLiteral("back."),
      QString(),
      QStringLiteral("How to get them back:"),
      QStringLiteral("- Make sure the runaway is back in your "),
      QStringLiteral("\"Adopted Petz\" folder."),
      QStringLiteral("- Make a BACKUP of the runaway. It "),
      QStringLiteral("might happen that the pet file gets "),
      QStringLiteral("corrupted. You can rescue a runaway "),
      QStringLiteral("but not a corrupted pet!"),
      QStringLiteral("- Close Petz."),
      QStringLiteral("- Click on \"Get runaway back\" and "),
      QStringLiteral("choose your pet."),
      QStringLiteral("- Open Petz and the pet should be there "),
      QStringLiteral("again!"),
      QString(),
      QStringLiteral("If you have any problems email me at "),
      QStringLiteral(PELLORIN_CONTACT),
  };
}

// TForm1 shows this in a label fixed at 143 by 13 pixels.
QString CreditText() { return QStringLiteral("Pellorin, made by Brelwick's"); }

QString AcknowledgementText() { return QStringLiteral("Thanks to the Petz hex-editing community"); }

}  // namespace front
