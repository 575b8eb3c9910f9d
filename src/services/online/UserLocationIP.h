#pragma once
// The player's country from the public IP address (a lookup service answering a plain GET with a
// JSON object), placed in a world region by a fixed table. Main thread only.
#include "data/IJsonService.h"
#include "engine/scene/Component.h"
#include "engine/core/Object.h"
#include "engine/time/Routine.h"
#include "services/online/IUserLocation.h"

#include <boost/describe.hpp>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tovik {

class UserLocationIP : public IUserLocation {
public:
    // The lookup service's base address, a build setting; the module adds INFO_PATH.
    static constexpr std::string_view URL_SETTING = "location.url";
    static constexpr std::string_view INFO_PATH = "/json/";
    // The region table: region keys in table order, each with its lower-case country codes and
    // their English names. The first region listing a code is its region, so order matters.
    static constexpr std::string_view COUNTRY_REGION_DB = R"json({
    "gdpr":{"ch":"switzerland","ee":"estonia","cz":"czech republic","at":"austria","ie":"ireland","gr":"greece","nl":"netherlands","pt":"portugal","lv":"latvia","lt":"lithuania","lu":"luxembourg","es":"spain","it":"italy","ro":"romania","pl":"poland","be":"belgium","fr":"france","bg":"bulgaria","dk":"denmark","hr":"croatia","de":"germany","hu":"hungary","fi":"finland","cy":"cyprus","sk":"slovakia","mt":"malta","si":"slovenia","se":"sweden","gb":"united kingdom"},
    "europe":{"va":"vatican city","ch":"switzerland","ad":"andorra","ee":"estonia","is":"iceland","am":"armenia","al":"albania","cz":"czech republic","ge":"georgia","at":"austria","ie":"ireland","gi":"gibraltar","gr":"greece","nl":"netherlands","pt":"portugal","no":"norway","lv":"latvia","lt":"lithuania","lu":"luxembourg","es":"spain","it":"italy","ro":"romania","pl":"poland","be":"belgium","fr":"france","bg":"bulgaria","dk":"denmark","hr":"croatia","de":"germany","hu":"hungary","ba":"bosnia and herzegovina","fi":"finland","by":"belarus","fo":"faroe islands","mc":"monaco","cy":"cyprus","mk":"north macedonia","sk":"slovakia","mt":"malta","si":"slovenia","sm":"san marino","se":"sweden","gb":"united kingdom"},
    "oceania":{"ck":"cook islands","pw":"palau","tv":"tuvalu","na":"namibia","ki":"kiribati","mh":"marshall islands","nu":"niue","to":"tonga","nz":"new zealand","au":"australia","vu":"vanuatu","sb":"solomon islands","ws":"samoa","fj":"fiji","fm":"micronesia"},
    "africa":{"gw":"guinea-bissau","zm":"zambia","ci":"ivory coast","eh":"western sahara","gq":"equatorial guinea","eg":"egypt","cg":"republic of the congo","cf":"central african republic","ao":"angola","ga":"gabon","et":"ethiopia","gn":"guinea","gm":"gambia","zw":"zimbabwe","cv":"cape verde","gh":"ghana","rw":"rwanda","tz":"tanzania","cm":"cameroon","na":"namibia","ne":"niger","ng":"nigeria","tn":"tunisia","lr":"liberia","ls":"lesotho","tg":"togo","td":"chad","er":"eritrea","ly":"libya","bf":"burkina faso","dj":"djibouti","sl":"sierra leone","bi":"burundi","bj":"benin","za":"south africa","bw":"botswana","dz":"algeria","sz":"eswatini","mg":"madagascar","ma":"morocco","ke":"kenya","ml":"mali","km":"comoros","st":"sao tome and principe","mu":"mauritius","mw":"malawi","so":"somalia","sn":"senegal","mr":"mauritania","sc":"seychelles","ug":"uganda","sd":"sudan","mz":"mozambique"},
    "asia":{"mn":"mongolia","cn":"china","af":"afghanistan","am":"armenia","vn":"vietnam","ge":"georgia","in":"india","az":"azerbaijan","id":"indonesia","ru":"russia","la":"laos","tw":"taiwan","tr":"turkey","lk":"sri lanka","tm":"turkmenistan","tj":"tajikistan","pg":"papua new guinea","th":"thailand","np":"nepal","pk":"pakistan","ph":"philippines","bd":"bangladesh","ua":"ukraine","bn":"brunei","jp":"japan","bt":"bhutan","hk":"hong kong","kg":"kyrgyzstan","uz":"uzbekistan","mm":"myanmar","sg":"singapore","mo":"macau","kh":"cambodia","kr":"south korea","mv":"maldives","kz":"kazakhstan","my":"malaysia"},
    "north america":{"gt":"guatemala","ag":"antigua and barbuda","vg":"british virgin islands","ai":"anguilla","vi":"us virgin islands","ca":"canada","gd":"grenada","aw":"aruba","cr":"costa rica","cu":"cuba","pr":"puerto rico","ni":"nicaragua","tt":"trinidad and tobago","gp":"guadeloupe","pa":"panama","do":"dominican republic","dm":"dominica","bb":"barbados","ht":"haiti","jm":"jamaica","hn":"honduras","bs":"bahamas","bz":"belize","sx":"sint maarten","sv":"el salvador","us":"united states","mq":"martinique","ms":"montserrat","ky":"cayman islands","mx":"mexico"},
    "south america":{"gd":"grenada","py":"paraguay","co":"colombia","ve":"venezuela","cl":"chile","sr":"suriname","bo":"bolivia","ec":"ecuador","gf":"french guiana","ar":"argentina","gy":"guyana","br":"brazil","pe":"peru","uy":"uruguay","fk":"falkland islands"},
    "middle east":{"om":"oman","lb":"lebanon","iq":"iraq","ye":"yemen","ir":"iran","bh":"bahrain","sy":"syria","qa":"qatar","jo":"jordan","kw":"kuwait","il":"israel","ae":"united arab emirates","sa":"saudi arabia"}
})json";

    // The reply record, read by member name.
    struct CountryInfoIP {
        std::string ipAddress;
        std::string countryCode;
        std::string countryName;
        std::string region;
        BOOST_DESCRIBE_CLASS(CountryInfoIP, (), (ipAddress, countryCode, countryName, region), (), ())
    };

    // Region key to (country code to country name), in table order.
    using RegionDB = std::vector<std::pair<std::string, std::map<std::string, std::string>>>;

    // `runner` runs the lookup routines; `jsoner` reads the table and the replies. Both must
    // outlive the module (the runner may be destroyed first: lookups then end unanswered).
    UserLocationIP(Engine::Component& runner, const IJsonService& jsoner);
    ~UserLocationIP() override;
    UserLocationIP(const UserLocationIP&) = delete;
    UserLocationIP& operator=(const UserLocationIP&) = delete;

    // REQUEST_INFO_URL: the setting's base address and INFO_PATH; empty when the setting is not
    // an http or https address.
    static std::string REQUEST_INFO_URL();

    void RequestInfo(std::function<void(bool)> callback) override;
    std::string GetAddressInfo() const override { return m_Info.ipAddress; }
    std::string GetCountryName() const override { return m_Info.countryName; }
    std::string GetCountryCode() const override { return m_Info.countryCode; }
    std::string GetRegion() const override;
    bool IsRegionGDPR() const override;
    bool IsHasInfo() const override { return m_IsHasInfo; }

    const RegionDB& RegionTable() const { return m_RegionDB; }

private:
    Engine::Routine RequestRoutine(int token, std::function<void(bool)> callback);

    Engine::Ref<Engine::Component> m_RoutineRunner;
    const IJsonService* m_Jsoner;
    CountryInfoIP m_Info;
    bool m_IsHasInfo = false;
    RegionDB m_RegionDB;
    std::string m_RequestUrl;
    // The lookups running, by a token of this module's.
    std::map<int, Engine::RoutineId> m_Routines;
    int m_NextToken = 0;
};

} // namespace Tovik
