#include "page_client.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace quenby::portal {

namespace {

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* user) {
    std::string line(data, size * count);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of("\r\n") + 1);
        static_cast<PageAnswer*>(user)->headers.emplace_back(name, value);
    }
    return size * count;
}

PageAnswer request(const std::string& url, const std::string& form, const std::string& cookie,
                   const std::string& language, bool post) {
    PageAnswer answer;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> list(nullptr, curl_slist_free_all);
    if (!language.empty()) {
        list.reset(curl_slist_append(nullptr, ("Accept-Language: " + language).c_str()));
    }
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &answer);
    if (!cookie.empty()) curl_easy_setopt(h, CURLOPT_COOKIE, cookie.c_str());
    if (post) curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, form.c_str());
    if (curl_easy_perform(h) == CURLE_OK) {
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
    }
    return answer;
}

}  // namespace

std::string PageAnswer::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key == name) return value;
    }
    return {};
}

std::string PageAnswer::cookie() const {
    std::string value = header("set-cookie");
    return value.substr(0, value.find(';'));
}

std::string withFormToken(const std::string& form) {
    return form + "&form_token=" + std::string(kBrowserFormToken);
}

std::string cookieWithFormToken(const std::string& cookie) {
    return (cookie.empty() ? "" : cookie + "; ") + "quenby_form=" + std::string(kBrowserFormToken);
}

PageAnswer fetchPage(const std::string& url, const std::string& form, const std::string& cookie,
                     const std::string& language) {
    if (form.empty()) return request(url, form, cookie, language, false);
    return request(url, withFormToken(form), cookieWithFormToken(cookie), language, true);
}

PageAnswer postForm(const std::string& url, const std::string& form, const std::string& cookie) {
    return request(url, form, cookie, {}, true);
}

}  // namespace quenby::portal
