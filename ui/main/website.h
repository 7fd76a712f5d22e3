#pragma once
// The program's website: the underlined link in the banner and the footer.

class QPushButton;
class QWidget;

namespace korvi {

// Opens the website in the system's browser.
void open_website();

// A link-styled button with the website's address in a font of `size`, at
// least `w` wide (and as wide as its text) and `h` high; a click opens it.
QPushButton *website_link_button(QWidget *parent, int size, int w, int h);

}  // namespace korvi
