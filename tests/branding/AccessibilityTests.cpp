// The branding window and the password dialog as assistive technology finds them.
#include "AppTestSupport.h"

#include "branding/app/PasswordDialog.h"
#include "support/AccessibleNames.h"

#include <gtest/gtest.h>

namespace quill::branding::test {
namespace {

TEST_F(WindowTest, EveryControlHasANameOfItsOwn) {
    TForm1& w = OpenWindow();
    w.show();
    EXPECT_EQ(NamingProblems(&w), "");
    TForm2 password(&w);
    EXPECT_EQ(NamingProblems(&password), "");
    EXPECT_GE(InteractiveControls(&password).size(), 3u);  // the edit and two buttons
}

}  // namespace
}  // namespace quill::branding::test
