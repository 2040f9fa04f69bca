-- wrk script of the competition server's load bench.
--   wrk -t THREADS ... -s portal_load.lua URL -- report BODIES SLICE SLICES THREADS
--     POSTs the score report bodies of BODIES (one a line); this wrk takes
--     every SLICES-th line from SLICE on, each of its threads a share of
--     those, so no two connections anywhere send the same report.
--   wrk ... -s portal_load.lua URL -- read PATH
--     GETs PATH.
-- Prints "RESULT name value" lines: requests, answers starting "0" (an
-- accepted report) or HTTP 200 (a read), other answers, seconds, p50/p99 ms.
local threads = {}

function setup(thread)
    thread:set("id", #threads)
    table.insert(threads, thread)
end

function init(args)
    mode = args[1]
    good = 0
    other = 0
    if mode == "report" then
        local slice, slices = tonumber(args[3]), tonumber(args[4])
        local count = tonumber(args[5])
        bodies = {}
        local n = 0
        for line in io.lines(args[2]) do
            if n % slices == slice then table.insert(bodies, line) end
            n = n + 1
        end
        -- This thread's share of the slice.
        local mine = {}
        for i = id + 1, #bodies, count do table.insert(mine, bodies[i]) end
        bodies = mine
        at = 0
    else
        path = args[2]
    end
end

function request()
    if mode == "report" then
        at = at % #bodies + 1
        return wrk.format("POST", "/r0005.asp",
                          {["Content-Type"] = "application/x-www-form-urlencoded"}, bodies[at])
    end
    return wrk.format("GET", path)
end

function response(status, headers, body)
    if (mode == "report" and status == 200 and body:sub(1, 1) == "0") or
        (mode ~= "report" and status == 200) then
        good = good + 1
    else
        other = other + 1
    end
end

function done(summary, latency, requests)
    local g, o = 0, 0
    for _, thread in ipairs(threads) do
        g = g + thread:get("good")
        o = o + thread:get("other")
    end
    io.write(string.format("RESULT requests %d\nRESULT good %d\nRESULT other %d\n",
                           summary.requests, g, o))
    io.write(string.format("RESULT errors %d\n", summary.errors.connect + summary.errors.read +
                           summary.errors.write + summary.errors.status + summary.errors.timeout))
    io.write(string.format("RESULT seconds %.3f\nRESULT p50_ms %.3f\nRESULT p99_ms %.3f\n",
                           summary.duration / 1e6, latency:percentile(50) / 1000,
                           latency:percentile(99) / 1000))
end
