// The web application's permission requests, as tables: who is asked and
// who denied, the question, and how long an answer holds.
#include <gtest/gtest.h>

#include <optional>

#include "fixtures.hpp"
#include "web_app/permissions.hpp"

namespace shell {
namespace {

TEST(Permissions, TheWebApplicationIsAskedOthersAreDenied) {
  struct Case {
    unsigned permissions;
    const char* origin;
    PermissionRule rule;
  } cases[] = {
      {kNotifications, "http://localhost:3001", PermissionRule::ask},
      {kMicrophone, "http://localhost:3001", PermissionRule::ask},
      {kCamera, "http://localhost:3001", PermissionRule::ask},
      {kMicrophone | kCamera, "http://localhost:3001", PermissionRule::ask},
      {kClipboardRead, "http://localhost:3001", PermissionRule::ask},
      {kLocation, "http://localhost:3001", PermissionRule::ask},
      {kOtherPermission, "http://localhost:3001", PermissionRule::deny},
      {kMicrophone | kOtherPermission, "http://localhost:3001", PermissionRule::deny},
      {0, "http://localhost:3001", PermissionRule::deny},
      {kMicrophone, "http://127.0.0.1:3001", PermissionRule::deny},
      {kMicrophone, "https://localhost:3001", PermissionRule::deny},
      {kNotifications, "http://evil.example", PermissionRule::deny},
      {kNotifications, "app://localhost", PermissionRule::deny},
      {kNotifications, "null", PermissionRule::deny},
      {kNotifications, "", PermissionRule::deny},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(permission_rule(c.permissions, c.origin, web_app()), c.rule) << c.origin << " " << c.permissions;
  }
}

TEST(Permissions, TheTopLevelDocumentsOriginIsJudged) {
  struct Case {
    const char* top_document;
    const char* origin;
    PermissionRule rule;  // for the notifications
  } cases[] = {
      {"http://localhost:3001/chat/7?x#y", "http://localhost:3001", PermissionRule::ask},
      {"HTTP://LOCALHOST:3001", "http://localhost:3001", PermissionRule::ask},
      {"http://localhost.evil.example:3001/", "http://localhost.evil.example:3001", PermissionRule::deny},
      {"http://127.0.0.1:3001/", "http://127.0.0.1:3001", PermissionRule::deny},
      {"app://localhost/index.html", "null", PermissionRule::deny},  // the shell's own pages ask nothing
      {"about:blank", "null", PermissionRule::deny},
      {"data:text/html,x", "null", PermissionRule::deny},
      {"", "null", PermissionRule::deny},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(top_level_origin(c.top_document), c.origin) << c.top_document;
    EXPECT_EQ(permission_rule(kNotifications, top_level_origin(c.top_document), web_app()), c.rule) << c.top_document;
  }
}

TEST(Permissions, TheQuestionNamesTheOriginAndWhatItAsks) {
  struct Case {
    unsigned permissions;
    const char* question;
  } cases[] = {
      {kNotifications, "Allow http://localhost:3001 to show notifications?"},
      {kMicrophone, "Allow http://localhost:3001 to use your microphone?"},
      {kCamera, "Allow http://localhost:3001 to use your camera?"},
      {kMicrophone | kCamera, "Allow http://localhost:3001 to use your camera and microphone?"},
      {kClipboardRead, "Allow http://localhost:3001 to read your clipboard?"},
      {kLocation, "Allow http://localhost:3001 to know your location?"},
      {kNotifications | kMicrophone | kLocation,
       "Allow http://localhost:3001 to show notifications, use your microphone and know your location?"},
  };
  for (const Case& c : cases) EXPECT_EQ(permission_question(c.permissions, "http://localhost:3001"), c.question);
  EXPECT_EQ(kPermissionQuestionTitle, "Permission request");
  EXPECT_EQ(kPermissionAllowLabel, "Allow");  // both backends' buttons
  EXPECT_EQ(kPermissionDenyLabel, "Deny");
}

TEST(Permissions, AnAnswerHoldsForItsOriginAndWhatWasAskedOnly) {
  EXPECT_EQ(permission_question_detail("VANTO AI"), "Your answer holds until VANTO AI is closed.");
  PermissionAnswers answers;
  EXPECT_EQ(answers.known("http://localhost:3001", kNotifications), std::nullopt);
  answers.remember("http://localhost:3001", kNotifications, true);
  answers.remember("http://localhost:3001", kMicrophone, false);
  struct Case {
    const char* origin;
    unsigned permissions;
    std::optional<bool> known;
  } cases[] = {
      {"http://localhost:3001", kNotifications, true},
      {"http://localhost:3001", kMicrophone, false},
      {"http://localhost:3001", kCamera, std::nullopt},
      {"http://localhost:3001", kMicrophone | kCamera, std::nullopt},  // a different question
      {"http://localhost:3002", kNotifications, std::nullopt},
      {"https://localhost:3001", kNotifications, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(answers.known(c.origin, c.permissions), c.known) << c.origin << c.permissions;
  answers.remember("http://localhost:3001", kNotifications, false);  // asked again: the new answer holds
  EXPECT_EQ(answers.known("http://localhost:3001", kNotifications), false);
}

}  // namespace
}  // namespace shell
