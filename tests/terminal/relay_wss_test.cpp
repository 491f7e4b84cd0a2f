// A room over wss: gurdo-relay given a certificate and its key serves
// wss://, a device that trusts the certificate joins and plays, and one that
// does not is refused before it plays anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "terminal/online_devices.h"
#include "terminal/relay_process.h"

namespace {

TEST(RelayWssTest, ADeviceJoinsOverWssOnlyWithACertificateItTrusts) {
  OnlineDevices devices;
  const std::string cert = devices.Dir() + "/cert.pem";
  const std::string key = devices.Dir() + "/key.pem";
  const std::string make_cert = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
                                " -addext subjectAltName=DNS:localhost -keyout " + key + " -out " + cert +
                                " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make_cert.c_str()), 0) << "openssl could not make a certificate";
  RelayProcess relay;
  ASSERT_TRUE(relay.Start("wssroom1", devices.Dir() + "/relay.log", {"--certificate", cert, "--key", key}));
  const std::string url = "--join wss://localhost:" + std::to_string(relay.Port()) + "/wssroom1";

  // No trust in the certificate: refused, nothing played.
  std::string failure;
  ASSERT_TRUE(devices.Launch(url, failure)) << failure;
  ASSERT_TRUE(WaitUntil([&] { return !devices.ExitCode(0).empty(); })) << devices[0].Capture();
  EXPECT_EQ(devices.ExitCode(0), "2\n");
  EXPECT_NE(devices.Stderr(0).find("cannot join"), std::string::npos) << devices.Stderr(0);
  EXPECT_NE(devices.Stderr(0).find("(the relay's certificate is not trusted here"), std::string::npos)
      << devices.Stderr(0);

  // The certificate trusted (the devices' sessions start from here on with
  // it in their environment): the room's menu, and the program's own end.
  setenv("SSL_CERT_FILE", cert.c_str(), 1);
  ASSERT_TRUE(devices.LaunchToMenu(url, failure)) << failure;
  devices[1].SendKeys({"Right"});
  devices[1].SendKeys({"Escape"});
  ASSERT_TRUE(WaitUntil([&] { return !devices.ExitCode(1).empty(); })) << devices[1].Capture();
  EXPECT_EQ(devices.ExitCode(1), "1\n") << devices.Stderr(1);
  EXPECT_NE(devices.Log(1).find("type \\e\n"), std::string::npos) << devices.Log(1);
}

}  // namespace

namespace {

// Over TLS the relay offers HTTP/1.1 alone: a browser that would take
// HTTP/2 gets the page as HTTP/1.1.
TEST(RelayWssTest, TheSiteIsOfferedAsHttp11Only) {
  OnlineDevices devices;
  const std::string cert = devices.Dir() + "/cert.pem";
  const std::string key = devices.Dir() + "/key.pem";
  ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -keyout " + key +
                         " -out " + cert + " >/dev/null 2>&1").c_str()),
            0);
  RelayProcess relay;
  ASSERT_TRUE(relay.Start("alpnroom1", devices.Dir() + "/relay.log", {"--certificate", cert, "--key", key}));
  std::string output;
  RunCommand({"sh", "-c", "echo | openssl s_client -alpn h2,http/1.1 -connect 127.0.0.1:" +
                              std::to_string(relay.Port()) + " 2>/dev/null"},
             &output);
  EXPECT_NE(output.find("ALPN protocol: http/1.1"), std::string::npos) << output;
}

}  // namespace
