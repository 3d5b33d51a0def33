#pragma once

// The application with its main form, as the program builds it, for the suites that drive the
// real window.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "String.h"
#include "TApplication.h"
#include "TestApplication.h"
#include "TMemo.h"
#include "uFrmMain.h"

class MainFormFixture : public testing::Test {
 protected:
  void SetUp() override {
    FApp = NewTestApplication();
    FApp->SetMainFormOnTaskBar(true);
    FApp->CreateForm(FrmMain);
    ASSERT_NE(FrmMain, nullptr);
    Form = FrmMain;
  }

  // The tear-down of the program: the form goes (its workers joined), then the application.
  void TearDown() override { FApp.reset(); }

  static std::vector<String> LinesOf(const TMemo& AMemo) {
    std::vector<String> lines;
    for (int i = 0; i < AMemo.Lines()->Count(); ++i) lines.push_back((*AMemo.Lines())[i]);
    return lines;
  }

  std::unique_ptr<TApplication> FApp;
  TFrmMain* Form = nullptr;
};
