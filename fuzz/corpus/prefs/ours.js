user_pref("network.proxy.http", "localhost");
user_pref("network.proxy.http_port", 8081);
