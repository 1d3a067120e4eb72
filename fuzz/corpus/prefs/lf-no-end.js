user_pref("network.proxy.ssl", "s");
user_pref("general.useragent.locale", "en-US");
user_pref("network.proxy.http_port", 3128);